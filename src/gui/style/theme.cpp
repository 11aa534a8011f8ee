/*
 * Turns the constants of the header into what Qt widgets read: a style sheet, a palette and a
 * default font. css() writes a colour as style sheet text, styleSheet() fills one large template
 * with such texts and sizes, and apply() installs everything on the application. Widgets choose a
 * look by setting the "kind", "size" or "status" property, and the strings they set must match the
 * selectors here exactly, as ConfirmDialog does with "outlined" and "dangerFilled".
 */
#include "gui/style/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace Theme {

// The alpha is written as an integer from 0 to 255, not as a fraction: Theme::surface becomes
// "rgba(255, 255, 255, 15)", which is about 6 %.
QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Each arg() fills the lowest-numbered marker still left, in all its places, so the order of the
// calls is the numbering: the first is %1 (text), the tenth %10 (hintText), the last %19 (the
// lightened hover violet for links). A new value belongs at the end with the next number;
// inserting one in the middle shifts all later colours. A marker has at most two digits, so %10
// isn't read as %1 followed by a zero. The danger looks derive their border and hover fill from
// red at alpha 110 and 36.
QString styleSheet()
{
    // Buttons: filled violet with black labels is the primary look; objects
    // opt into the other looks through the "kind" property.
    return QStringLiteral(R"(
QWidget { color: %1; font-size: %2px; }
QToolTip { color: %1; background: %3; border: 1px solid %4; padding: 4px 8px; }
QDialog { background: %3; }
QPushButton {
    background: %5; color: black; border: none; border-radius: %6px;
    padding: 8px 16px; font-weight: 600;
}
QPushButton:hover { background: %7; }
QPushButton:pressed { background: %8; }
QPushButton:disabled { background: %9; color: %10; }
QPushButton[kind="text"] { background: transparent; color: %1; padding: 6px 10px; }
QPushButton[kind="text"]:hover { background: %12; }
QPushButton[kind="outlined"] { background: transparent; color: %1; border: 1px solid %4; }
QPushButton[kind="outlined"]:hover { background: %12; }
QPushButton[kind="outlined"]:disabled { color: %10; border-color: %9; }
QPushButton[kind="outlined"]:pressed, QPushButton[kind="text"]:pressed { background: %4; }
QPushButton[kind="danger"] { background: transparent; color: %14; border: 1px solid %15; }
QPushButton[kind="danger"]:hover { background: %16; }
QPushButton[kind="danger"]:pressed { background: %15; }
QPushButton[kind="dangerFilled"] { background: %14; color: black; }
QPushButton[kind="dangerFilled"]:hover { background: %17; }
QPushButton[kind="dangerFilled"]:pressed { background: %15; }
QPushButton[size="small"] { padding: 4px 12px; border-radius: 10px; font-size: 12px; }
QPushButton[kind="link"] {
    background: transparent; color: %19; padding: 3px 0px; border: none; border-radius: 0px;
    border-bottom: 1px solid transparent; text-align: left;
}
QPushButton[kind="link"]:hover { color: %1; border-bottom: 1px solid %19; }
QPushButton[kind="link"]:pressed { color: %11; }
QPushButton[kind="link"]:focus { border-bottom: 1px solid %11; }
QPushButton:focus, QPushButton[kind="text"]:focus, QPushButton[kind="outlined"]:focus,
QPushButton[kind="danger"]:focus, QPushButton[kind="dangerFilled"]:focus {
    border: 2px solid %11;
}
QToolButton { background: transparent; border: none; border-radius: 8px; padding: 4px; }
QToolButton:hover { background: %12; }
QToolButton:pressed { background: %4; }
QToolButton:focus { outline: none; border: 1px solid %11; }
QLineEdit {
    background: transparent; border: none; border-bottom: 1px solid %4;
    padding: 6px 2px; selection-background-color: %5;
}
QLineEdit:focus { border-bottom: 1px solid %11; }
QLineEdit:disabled { color: %10; }
QComboBox {
    background: %13; border: 1px solid %4; border-radius: 10px; padding: 6px 10px;
}
QComboBox:hover { background: %12; }
QComboBox QAbstractItemView { background: %3; border: 1px solid %4; selection-background-color: %5; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: %4; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
QProgressBar { background: %13; border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk {
    border-radius: 3px;
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %5, stop: 1 %11);
}
QProgressBar[status="paused"]::chunk { background: %18; }
)")
        .arg(css(text))
        .arg(fontBody)
        .arg(css(dialogBackground))
        .arg(css(border))
        .arg(css(accent))
        .arg(radiusButton)
        .arg(css(accentHover))
        .arg(css(accentPressed))
        .arg(css(surface))
        .arg(css(hintText))
        .arg(css(sky))
        .arg(css(surfaceHover))
        .arg(css(surface))
        .arg(css(red))
        .arg(css(QColor(red.red(), red.green(), red.blue(), 110)))
        .arg(css(QColor(red.red(), red.green(), red.blue(), 36)))
        .arg(css(red.lighter(115)))
        .arg(css(amber))
        .arg(css(accentHover.lighter(125)));
}

void apply(QApplication &application)
{
    // The application takes ownership of the style. Fusion draws from the palette on every
    // platform, so the colours below take effect instead of a native look.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    // Without a group, setColor() sets the role for the active, inactive and disabled states
    // alike.
    palette.setColor(QPalette::Window, dialogBackground);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, dialogBackground);
    palette.setColor(QPalette::AlternateBase, backgroundTop);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, backgroundTop);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, dialogBackground);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, hintText);
    // These must follow the general calls above, which would otherwise overwrite the disabled
    // colours with the normal text colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, hintText);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, hintText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, hintText);
    application.setPalette(palette);
    // Starts from the current font so that the family stays and only the size changes. The size is
    // in pixels, matching the font-size that the style sheet gives every QWidget.
    QFont font = application.font();
    font.setPixelSize(fontBody);
    application.setFont(font);
    application.setStyleSheet(styleSheet());
}

} // namespace Theme
