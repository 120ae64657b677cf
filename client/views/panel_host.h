#pragma once
#include <QString>

class QPushButton;
class QWidget;

namespace darvell {

class Pictures;

// What a tab asks of the working panel around it.
class PanelHost {
public:
    enum Tab { Customers = 0, Calls = 1, Notifications = 2 };
    virtual ~PanelHost() = default;
    virtual void show_loading() = 0;
    virtual void hide_loading() = 0;
    virtual bool loading_visible() const = 0;
    // Working panel, page control and the notification timer together.
    virtual void set_state(bool on) = 0;
    // The tab images, the customer buttons and the filter buttons together.
    virtual void enable_navigation(bool on) = 0;
    virtual void select_tab(Tab tab) = 0;
    virtual void set_badges() = 0;
};

// A flat picture button with a hint and a hand cursor.
QPushButton* image_button(QWidget* parent, Pictures& pictures, const QString& picture,
                          const QString& hint);
// Filter colours: the chosen one darker with white text.
void paint_filter(QPushButton* button, bool chosen);

} // namespace darvell
