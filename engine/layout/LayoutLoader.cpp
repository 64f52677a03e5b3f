/*
 * Turns parsed layout documents into live node trees and timeline actions. Building starts by
 * loading the document's sprite sheets; `build` then walks the tree depth first, taking each node
 * from `makeNode`, applying the shared properties and attaching finished children through
 * `addChildTo`. The entry points that take a file name both go through `loadLayout`, which keeps
 * parsed documents in a map shared by all callers and guarded by a mutex. Building only reads a
 * document, so one parsed copy can serve many screens and the timeline of the same file.
 */
#include "engine/layout/LayoutLoader.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/base/DataFile.h"
#include "engine/base/Log.h"
#include "engine/layout/TimelineAction.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace engine {
namespace {

using ui::Widget;
using Res = Widget::TextureResType;

ui::ScrollView::Direction directionOf(LayoutDirection d) {
    switch (d) {
        case LayoutDirection::None:
            return ui::ScrollView::Direction::NONE;
        case LayoutDirection::Vertical:
            return ui::ScrollView::Direction::VERTICAL;
        case LayoutDirection::Horizontal:
            return ui::ScrollView::Direction::HORIZONTAL;
        case LayoutDirection::Both:
            return ui::ScrollView::Direction::BOTH;
    }
    // Reached only by a value outside the enumerators; vertical matches the default of
    // `scrollDirection`.
    return ui::ScrollView::Direction::VERTICAL;
}

// With none of these set, the entry counts as having no layout parameter: a widget keeps the one
// it was created with, and a plain node causes no log line.
bool hasLayoutParameter(const LayoutParameterData& p) {
    return p.percentPosition || p.percentSize || p.align != LayoutAlign::None;
}

// When an entry gives both a frame and a file, the frame wins and the file is not tried, even if
// the frame is missing from the cache.
Sprite* makeSprite(const LayoutWidgetData& w) {
    Sprite* sprite = nullptr;
    if (!w.frame.empty())
        sprite = Sprite::createWithSpriteFrameName(w.frame);
    else if (!w.file.empty())
        sprite = Sprite::create(w.file);
    // A picture that cannot be found leaves an empty sprite (the lookup has logged it).
    return sprite ? sprite : Sprite::create();
}

// An empty font or a size of 0 means the file gave none, so the widget keeps its own. Colour and
// alignments have real defaults in the data (white, left, top) and are set every time. The string
// is left to the caller, because text and text field each set it after their other properties.
void setupText(ui::Text* text, const LayoutWidgetData& w) {
    if (!w.font.empty()) text->setFontName(w.font);
    if (w.fontSize > 0) text->setFontSize(w.fontSize);
    text->setTextColor(w.textColor);
    text->setTextHorizontalAlignment(w.hAlign);
    text->setTextVerticalAlignment(w.vAlign);
    if (w.textArea) text->setTextAreaSize(*w.textArea);
}

void setupPanel(ui::Layout* panel, const LayoutWidgetData& w) {
    panel->setClippingEnabled(w.clipping);
    // Without a colour the background type stays as the panel was created; the opacity below is
    // applied either way.
    if (w.backgroundColor) {
        panel->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        panel->setBackGroundColor(*w.backgroundColor);
    }
    panel->setBackGroundColorOpacity(w.backgroundOpacity);
}

// The order matters: `setupPanel` copies `clipping`, which is false unless the file sets it, so
// clipping has to be turned on after that call.
void setupScroll(ui::ScrollView* view, const LayoutWidgetData& w) {
    setupPanel(view, w);
    view->setClippingEnabled(true);  // a scroll view always shows only its view rectangle
    view->setDirection(directionOf(w.scrollDirection));
    view->setBounceEnabled(w.bounce);
    view->setInertiaScrollEnabled(w.inertia);
    view->setScrollBarEnabled(w.scrollBar);
}

// The node of one layout entry, with its type's own properties; nullptr when creation failed.
Node* makeNode(const LayoutNodeData& d) {
    const LayoutWidgetData& w = d.widget;
    // There is no default case; a type outside the list leaves the switch and gives nullptr, which
    // makes `build` drop the entry together with its children.
    switch (d.type) {
        case LayoutNodeType::Node:
            return Node::create();
        case LayoutNodeType::Sprite:
            return makeSprite(w);
        case LayoutNodeType::Button: {
            auto* button = ui::Button::create();
            button->loadTextures(w.normal, w.pressed, w.disabled, Res::PLIST);
            if (w.scale9) {
                button->setScale9Enabled(true);
                button->setCapInsets(w.capInsets);
            }
            button->setTitleText(w.text);
            // Unlike in `setupText`, the font name is passed on even when empty; only the size is
            // held back when it is not positive.
            button->setTitleFontName(w.font);
            if (w.fontSize > 0) button->setTitleFontSize(w.fontSize);
            button->setTitleColor(w.textColor);
            return button;
        }
        case LayoutNodeType::Text: {
            auto* text = ui::Text::create();
            setupText(text, w);
            text->setString(w.text);
            return text;
        }
        case LayoutNodeType::TextField: {
            auto* field = ui::TextField::create();
            setupText(field, w);
            field->setPlaceHolder(w.placeholder);
            field->setPlaceHolderColor(w.placeholderColor);
            field->setMaxLength(w.maxLength);
            field->setAllowedCharacters(w.allowedCharacters);
            // Set last, once the length limit and the allowed characters are in place.
            field->setString(w.text);
            return field;
        }
        case LayoutNodeType::Image: {
            auto* image = ui::ImageView::create();
            // Same precedence as for sprites: frame before file. With neither given, no load is
            // attempted and the view stays without a picture. The cap insets count only together
            // with `scale9`.
            if (!w.frame.empty())
                image->loadTexture(w.frame, Res::PLIST);
            else if (!w.file.empty())
                image->loadTexture(w.file, Res::LOCAL);
            if (w.scale9) {
                image->setScale9Enabled(true);
                image->setCapInsets(w.capInsets);
            }
            return image;
        }
        case LayoutNodeType::LoadingBar: {
            auto* bar = ui::LoadingBar::create();
            if (!w.frame.empty())
                bar->loadTexture(w.frame, Res::PLIST);
            else if (!w.file.empty())
                bar->loadTexture(w.file, Res::LOCAL);
            if (w.scale9) {
                bar->setScale9Enabled(true);
                bar->setCapInsets(w.capInsets);
            }
            bar->setPercent(w.percent);
            bar->setDirection(w.barDirection == LoadingBarDirection::Left ? ui::LoadingBar::Direction::LEFT
                                                                          : ui::LoadingBar::Direction::RIGHT);
            return bar;
        }
        case LayoutNodeType::Panel: {
            auto* panel = ui::Layout::create();
            setupPanel(panel, w);
            return panel;
        }
        case LayoutNodeType::ScrollView: {
            auto* view = ui::ScrollView::create();
            setupScroll(view, w);
            return view;
        }
        case LayoutNodeType::PageView: {
            auto* view = ui::PageView::create();
            // Takes the panel setup instead of `setupScroll`, so direction, inertia and scroll bar
            // settings in the file have no effect on a page view. Clipping is again forced on
            // afterwards.
            setupPanel(view, w);
            view->setClippingEnabled(true);
            view->setBounceEnabled(w.bounce);
            return view;
        }
        case LayoutNodeType::ListView: {
            auto* view = ui::ListView::create();
            setupScroll(view, w);
            view->setItemsMargin(w.itemMargin);
            return view;
        }
        case LayoutNodeType::CheckBox: {
            auto* box = ui::CheckBox::create();
            box->loadTextures(w.background, w.backgroundSelected, w.cross, w.backgroundDisabled, w.crossDisabled,
                              Res::PLIST);
            box->setSelected(w.selected);
            return box;
        }
    }
    return nullptr;
}

// Page and list views take their content through calls of their own that carry no z order, so it
// is set on the child first. A child of the wrong kind, such as a sprite in a list view, is not a
// widget and falls through to `addChild`: it is shown, but does not become an item.
void addChildTo(Node* parent, Node* child, int z) {
    if (auto* pages = dynamic_cast<ui::PageView*>(parent)) {
        if (auto* page = dynamic_cast<ui::Layout*>(child)) {
            page->setLocalZOrder(z);
            pages->addPage(page);
            return;
        }
    } else if (auto* list = dynamic_cast<ui::ListView*>(parent)) {
        if (auto* item = dynamic_cast<Widget*>(child)) {
            item->setLocalZOrder(z);
            list->pushBackCustomItem(item);
            return;
        }
    }
    parent->addChild(child, z);
}

Node* build(const LayoutNodeData& d, const std::string& source) {
    Node* node = makeNode(d);
    // The caller skips a null child and goes on with its siblings, so one failed entry costs only
    // its own subtree.
    if (!node) return nullptr;
    auto* widget = dynamic_cast<Widget*>(node);

    // Timeline tracks refer to nodes by this name.
    node->setName(d.name);
    if (d.contentSize) {
        // A size in the file is the size the node has, whatever its image or text measures.
        if (widget) widget->ignoreContentAdaptWithSize(false);
        node->setContentSize(*d.contentSize);
    }
    node->setAnchorPoint(d.anchor);
    node->setPosition(d.position);
    node->setScale(d.scaleX, d.scaleY);
    node->setRotation(d.rotation);
    node->setVisible(d.visible);
    node->setOpacity(d.opacity);
    node->setColor(d.color);
    node->setCascadeOpacityEnabled(d.cascadeOpacity);
    node->setCascadeColorEnabled(d.cascadeColor);
    node->setTag(d.tag);
    if (widget) {
        widget->setTouchEnabled(d.widget.touchEnabled);
        widget->setSwallowTouches(d.widget.swallowTouches);
        widget->setEnabled(d.widget.enabled);
        widget->setBright(d.widget.bright);
        if (hasLayoutParameter(d.layout)) widget->setLayoutParameter(d.layout);
    } else if (hasLayoutParameter(d.layout)) {
        log("%s: \"%s\": a layout parameter only places widgets; ignored on a %s", source.c_str(), d.name.c_str(),
            layoutNodeTypeName(d.type));
    }
    // The type is checked as well as the cast, so an inner size given for a page view is ignored
    // even if that class is also a scroll view.
    if (auto* view = dynamic_cast<ui::ScrollView*>(node);
        view && d.widget.innerSize && d.type != LayoutNodeType::PageView)
        view->setInnerContainerSize(*d.widget.innerSize);

    for (const LayoutNodeData& childData : d.children) {
        Node* child = build(childData, source);
        if (child) addChildTo(node, child, childData.localZ);
    }
    // Runs once, after the last item is in, so the list is refreshed with its full content before
    // the parent receives it.
    if (auto* list = dynamic_cast<ui::ListView*>(node)) list->refreshView();
    return node;
}

}  // namespace

Node* LayoutLoader::createNode(const LayoutData& data) {
    // Must come before `build`, since sprites, buttons and check boxes look up their frames by
    // name while they are being created.
    for (const std::string& sheet : data.sheets) SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    Node* root = build(data.root, data.source);
    if (!root) log("%s: the layout could not be built", data.source.c_str());
    return root;
}

namespace {

// Parsed layouts by name: a screen built again (an enemy, a menu row) reads and parses its file once,
// and again only once the file found under the name is another or has changed.
struct FileStamp {
    // All four values must match for a cached layout to be reused. The inode tells apart a file
    // swapped for another, and the change time can reveal an edit that kept size and modification
    // time. The default size of -1 matches no real file.
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

struct ParsedLayout {
    // The resolved path, compared as well because the same requested name can lead to a different
    // file when the search result changes.
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const LayoutData> data;
};

std::int64_t nanoseconds(const timespec& time) {
    // Widened to 64 bits before multiplying, so a narrower `time_t` cannot overflow: 2 s and 5 ns
    // give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Held only while the map is searched or written, not during parsing. Two threads may therefore
// parse the same file at once; each gets a valid result and the later store stays in the map.
std::mutex parsedLayoutsMutex;
std::unordered_map<std::string, ParsedLayout> parsedLayouts;

// Returns the cached document while path and stamp still match, and otherwise parses and stores
// it. On failure the answer is nullptr with `error` filled by the step that failed, and an
// existing entry is left as it was.
std::shared_ptr<const LayoutData> loadLayout(const std::string& filename, std::string* error) {
    const auto path = resolveDataFile(filename, error);
    if (!path) return nullptr;
    struct stat info {};
    // If the file cannot be examined, the cache is neither read nor written, and the document is
    // parsed on every call.
    const bool known = ::stat(path->c_str(), &info) == 0;
    // Taken before parsing on purpose: if the file changes in between, the stored stamp is the
    // older one, so the next call sees a mismatch and parses again.
    const FileStamp stamp{static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
                          nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
    if (known) {
        const std::lock_guard<std::mutex> lock(parsedLayoutsMutex);
        const auto found = parsedLayouts.find(filename);
        if (found != parsedLayouts.end() && found->second.path == *path && found->second.stamp == stamp)
            return found->second.data;
    }
    auto parsed = LayoutData::parseFile(filename, error);
    if (!parsed) return nullptr;
    auto data = std::make_shared<const LayoutData>(std::move(*parsed));
    if (known) {
        const std::lock_guard<std::mutex> lock(parsedLayoutsMutex);
        // Replaces an outdated entry; callers still holding the previous document keep it alive
        // through their own shared pointer.
        parsedLayouts[filename] = ParsedLayout{*path, stamp, data};
    }
    return data;
}

}  // namespace

Node* LayoutLoader::createNode(const std::string& filename) {
    std::string error;
    // The local shared pointer keeps the document alive for the whole build, even if another
    // thread replaces the map entry meanwhile.
    const auto data = loadLayout(filename, &error);
    if (!data) {
        log("LayoutLoader: %s", error.c_str());
        return nullptr;
    }
    return createNode(*data);
}

TimelineAction* LayoutLoader::createTimeline(const std::string& filename) {
    std::string error;
    const auto data = loadLayout(filename, &error);
    if (!data) {
        log("LayoutLoader: %s", error.c_str());
        return nullptr;
    }
    if (!data->timeline) {
        log("LayoutLoader: %s has no timeline", filename.c_str());
        return nullptr;
    }
    // The timeline is copied out, so the action owns its tracks and does not keep the whole layout
    // document in memory.
    return TimelineAction::create(std::make_shared<const LayoutTimeline>(*data->timeline));
}

}  // namespace engine
