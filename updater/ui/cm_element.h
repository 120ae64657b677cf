#pragma once
#include <QPainter>

namespace darvell {

// A window-less part of the skin drawn onto the window's background. Elements are
// painted in the order the window registered them.
class CMElement {
public:
    virtual ~CMElement() = default;
    virtual void draw(QPainter& painter) const = 0;

    bool visible() const { return visible_; }
    void set_visible(bool visible) { visible_ = visible; }

private:
    bool visible_ = false;
};

} // namespace darvell
