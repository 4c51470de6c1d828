#pragma once
// The sharing-service picker: shown against a view for some items; its delegate hears which service the person
// chose, or none when the picker closed without a choice. This desktop has no sharing services, so the test
// driver answers each shown picker (on the main queue, as the system calls its delegate).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Geometry.hpp"

namespace platform::appkit {

enum class RectEdge { minX, minY, maxX, maxY };

struct SharingService {
    std::string title;   // "Mail", "Messages", "AirDrop" ...
};

class SharingServicePickerDelegate {
public:
    virtual ~SharingServicePickerDelegate() = default;
    // A chosen service is present when the person picked one.
    virtual void didChooseSharingService(const std::optional<SharingService>& service) = 0;
};

class SharingServicePicker {
public:
    explicit SharingServicePicker(std::vector<std::string> items) : m_items(std::move(items)) {}
    // Held weakly: a delegate gone when the answer comes hears nothing.
    std::weak_ptr<SharingServicePickerDelegate> delegate;
    const std::vector<std::string>& items() const { return m_items; }
    // Shows the picker against `rect` (the anchor view's bounds, in its window) on `edge`.
    void show(const Rect& rect, RectEdge edge);

    struct Shown {
        std::vector<std::string> items;
        Rect rect;
        RectEdge edge;
        int id;
    };
    static const std::vector<Shown>& shown();
    // Answers the oldest picker still open: a service by title, or none (closed without a choice).
    // False when no picker is open.
    static bool answer(const std::optional<std::string>& service);
    static int open();
    static void reset();

private:
    std::vector<std::string> m_items;
};

}  // namespace platform::appkit
