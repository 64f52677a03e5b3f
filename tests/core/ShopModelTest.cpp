// The shop's goods: virtual items from the master data and the store's products.
#include <gtest/gtest.h>

#include "config/Settings.h"
#include "game/core/SaveDataManager.h"
#include "game/core/models/ShopItemModel.h"
#include "game/core/models/VirtualItemModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;
using VirtualItemModelTest = kvlma::test::MasterDataTest;

// Rows 3 and 4 hold -1 and -2 and read back as 1 - (-1) = 2 and 1 - (-2) = 3, while 0 and 1 pass
// unchanged. The price of a converted row stays as stored.
TEST_F(VirtualItemModelTest, NegativeTypesMapToOneMinusTheValue) {
    writeMasterData(
        MasterDataFixture().table("virtual_items", "id,item_type,price\n1,0,50\n2,1,30\n3,-1,40\n4,-2,20\n"));
    VirtualItemModel* model = VirtualItemModel::getInstance();
    EXPECT_EQ(model->get(1).item_type, 0);
    EXPECT_EQ(model->get(2).item_type, 1);
    EXPECT_EQ(model->get(3).item_type, 2);
    EXPECT_EQ(model->get(4).item_type, 3);
    EXPECT_EQ(model->get(3).price, 40);
}

TEST_F(VirtualItemModelTest, TextsAreLocalisedConvertedAndCopied) {
    // The doubled backslash puts a literal backslash and n into the CSV text, so each record stays
    // on one line; the entity must turn the pair into a real line break.
    writeMasterData(
        MasterDataFixture().table("virtual_items",
                                  "id,item_type,name,name_en,price,description,description_en,dialog,dialog_en\n"
                                  "1,0,大量のメダル,Heap of Medals,50,すぐに,Get (num) medals\\nright away,x,"
                                  "Use (num) diamonds\\nto get (reward) medals?\n"));
    // Under language_type 3 the entity takes the _en columns. The plain columns hold different
    // texts, so reading the wrong set fails the checks below.
    SaveDataManager::getInstance()->set("language_type", 3);
    VirtualItemEntity item = VirtualItemModel::getInstance()->get(1);
    EXPECT_EQ(item.name, "Heap of Medals");
    EXPECT_EQ(item.description, "Get (num) medals\nright away");
    // The two numbers are formatted differently: the first is written out in full, the second is
    // shortened, so 1234567 becomes 1.23M.
    EXPECT_EQ(item.getDialog(100, 1234567), "Use 100 diamonds\nto get 1.23M medals?");
    item.name = "changed";
    EXPECT_EQ(VirtualItemModel::getInstance()->get(1).name, "Heap of Medals");
}

TEST_F(VirtualItemModelTest, AMissingItemIsLoggedAndHasNoValidType) {
    writeMasterData(MasterDataFixture().table("virtual_items", "id,item_type\n1,0\n"));
    LogCapture log;
    // A stored -1 would have become 2, so a -1 seen by the caller does not come from such a row.
    EXPECT_EQ(VirtualItemModel::getInstance()->get(9).item_type, -1);
    EXPECT_EQ(log.count("VirtualItemEntity 読み込みエラー"), 1u);
}

TEST(VirtualItemDialog, OnlyTheFirstPlaceholderIsReplaced) {
    VirtualItemEntity item;
    item.dialog = "Use (num) diamonds? (num)";
    EXPECT_EQ(item.getDialog(1500), "Use 1500 diamonds? (num)");
    item.dialog = "Costs (num)";
    EXPECT_EQ(item.getDialog(-7), "Costs -7");
    item.dialog = "No placeholder";
    EXPECT_EQ(item.getDialog(3), "No placeholder");
    EXPECT_EQ(item.getDialog(3, 5000), "No placeholder");
    // The order in the text does not matter: the reward is filled in ahead of the number, and 999
    // is small enough to stay unshortened.
    item.dialog = "(reward) for (num), (reward)";
    EXPECT_EQ(item.getDialog(12, 999), "999 for 12, (reward)");
    // A "(reward)" brought in by the number step is not a case: numbers have no parentheses.
}

// The fields of a store product as the shop reads them.
struct Product {
    // The brace lists below fill these fields by position. All are strings, so a changed order
    // would still compile and silently swap values.
    std::string name, id, title, description, price;
};

// The suffix is a string rather than a number so that malformed ids such as "1x" or an empty
// ending can be built too.
std::string packId(const std::string& suffix) { return kvlma::settings::packageId() + ".diamond" + suffix; }

TEST(ShopItemModelTest, ProductsAreIndexedByThePackTheirIdNamesWhereverTheyAreListed) {
    ShopItemModel* model = ShopItemModel::getInstance();
    // The model is a shared instance, so this holds only while no earlier test in the process has
    // listed pack 1.
    EXPECT_EQ(model->getEntity(packId("1")), nullptr);
    model->setEntitys(
        std::vector<Product>{{"pack_a", packId("3"), "Pile of Diamonds (KVLMA)", "10 diamonds", "$0.99"},
                             {"pack_b", packId("8"), "Starter Pack (One time special for beginners)", "once", "$1.99"},
                             {"pack_c", "C", "Bag (of) Diamonds (x) (KVLMA)", "many", "$4.99"}});
    // The index is the pack number minus one: pack 3 gives 2 although it is listed first.
    EXPECT_EQ(model->getEntity(packId("3"))->index, 2);
    // Only the closing "(KVLMA)" is cut, and the space before it stays. Other parentheses survive,
    // at the end of pack_b's title as well as inside pack_c's.
    EXPECT_EQ(model->getEntity(packId("3"))->title, "Pile of Diamonds ");
    EXPECT_EQ(model->getEntity(packId("3"))->name, "pack_a");
    EXPECT_EQ(model->getEntity(packId("3"))->price, "$0.99");
    EXPECT_EQ(model->getEntity(packId("8"))->index, 7);
    EXPECT_EQ(model->getEntity(packId("8"))->title, "Starter Pack (One time special for beginners)");
    EXPECT_EQ(model->getEntity("C")->index, -1) << "an id that names no pack";
    EXPECT_EQ(model->getEntity("C")->title, "Bag (of) Diamonds (x) ");

    // A later, shorter list in another order: the records keep the pack of their id.
    model->setEntitys(std::vector<Product>{{"pack_b2", packId("8"), "Starter", "again", "$2.99"}});
    EXPECT_EQ(model->getEntity(packId("8"))->index, 7);
    EXPECT_EQ(model->getEntity(packId("8"))->name, "pack_b2");
    EXPECT_EQ(model->getEntity(packId("8"))->title, "Starter");
    // Pack 3 is absent from the second list but its record remains: setEntitys updates or adds
    // records and does not clear the old ones. An empty list therefore removes nothing either.
    EXPECT_EQ(model->getEntity(packId("3"))->index, 2);

    model->setEntitys(std::vector<Product>{});
    EXPECT_EQ(model->getEntity(packId("8"))->index, 7);
}

TEST(ShopItemEntityTest, ThePackNumberComesFromTheWholeProductId) {
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(ShopItemEntity::packNumberOf(packId(std::to_string(n))), n);
    // 0 and 9 lie just outside the range 1 to 8. "10" and "1x" begin with a valid digit, so a
    // parser that stopped early would return 1. The ids with another package or none end like a
    // valid one.
    const std::string other[] = {
        packId("0"), packId("9"), packId("10"), packId("1x"), packId(""), "com.example.other.diamond3", "diamond3", ""};
    for (const std::string& id : other) EXPECT_EQ(ShopItemEntity::packNumberOf(id), 0) << id;
}

}  // namespace
