#pragma once

#include <string>

#include <boost/multiprecision/cpp_int.hpp>

// One row of the master table "virtual_items": a diamond-priced shop item (ids 1 to 4) or the bonus
// offer (id 5).
class VirtualItemEntity {
public:
    int item_type = 0;  // VirtualItemType: 0 gold, 1 kill all enemies, 2 reset cool-downs, 3 revive heroes
    std::string name;
    int price = 0;
    std::string description;
    std::string dialog;  // with the placeholders "(num)" and "(reward)"

    // The dialog with its first "(num)" replaced by the decimal digits of num.
    std::string getDialog(const boost::multiprecision::cpp_int& num) const;
    // The same, then the first "(reward)" replaced by the short form of reward (1.23M).
    std::string getDialog(const boost::multiprecision::cpp_int& num,
                          const boost::multiprecision::cpp_int& reward) const;
};
