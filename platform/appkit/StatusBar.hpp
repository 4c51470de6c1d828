#pragma once
// The system status bar and its items: a button with a (template) image before an optional title, alpha,
// tint, tool tip, accessibility texts, and an action sent on the chosen mouse-ups; or a menu it opens.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Event.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"

namespace platform::appkit {

class StatusItem;

enum class ImagePosition { noImage, imageOnly, imageLeft, imageRight, imageLeading, imageTrailing };

class StatusBarButton {
public:
    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    int imageSets() const { return m_imageSets; }
    ImagePosition imagePosition = ImagePosition::imageLeading;
    std::string title;
    double alphaValue = 1;
    std::optional<ui::Color> contentTintColor;
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(std::string t) { m_toolTip = std::move(t); ++m_toolTipSets; }
    int toolTipSets() const { return m_toolTipSets; }
    std::string accessibilityLabel;
    std::string accessibilityValue;

    Responder* target = nullptr;
    std::string action;
    EventMask sendActionOn = eventMask::leftMouseUp;

    // The button's own bounds, its window (the status bar's), and conversions.
    Rect bounds() const;
    Window* window() const;
    Rect convertToWindow(Rect r) const;
    StatusItem* item() const { return m_item; }

    // Opens the item's menu, or sends the action; as a left click.
    void performClick();

private:
    friend class StatusItem;
    friend class StatusBar;
    StatusItem* m_item = nullptr;
    std::shared_ptr<Image> m_image;
    std::string m_toolTip;
    int m_imageSets = 0, m_toolTipSets = 0;
};

class StatusItem {
public:
    static constexpr double variableLength = -1;
    static constexpr double squareLength = -2;
    explicit StatusItem(double length);
    ~StatusItem();

    double length;
    StatusBarButton* button() { return m_hasButton ? &m_button : nullptr; }
    std::shared_ptr<Menu> menu;
    bool isVisible = true;
    // The width the item takes in the bar now.
    double width() const;
    // The item's frame in screen coordinates (none while it is not in the bar).
    std::optional<Rect> screenFrame() const;

    // Tests: an item can lose its button (a status item without one does nothing).
    void setHasButton(bool v) { m_hasButton = v; }

private:
    friend class StatusBarButton;
    friend class StatusBar;
    StatusBarButton m_button;
    bool m_hasButton = true;
    std::unique_ptr<Window> m_window;
};

class StatusBar {
public:
    static StatusBar& system();
    double thickness() const { return m_thickness; }
    void setThickness(double t) { m_thickness = t; }   // the stand-in's setting
    std::shared_ptr<StatusItem> statusItem(double length);
    void removeStatusItem(const std::shared_ptr<StatusItem>& item);
    // Right to left, as laid out from the right end of the menu bar.
    std::vector<StatusItem*> items() const;
    void reset();
    // The space right of the items (the clock).
    static constexpr double clockWidth = 110;
    static constexpr double padding = 8;   // on each side of an item's content

private:
    friend class StatusItem;
    double m_thickness = 24;
    std::vector<std::weak_ptr<StatusItem>> m_items;   // in creation order: the first is the rightmost
};

}  // namespace platform::appkit
