#pragma once

#include <QRect>
#include <QSize>

// Where the home screen puts its parts; pure geometry.
namespace HomeLayout {

inline constexpr int maxContentWidth = 1200;
inline constexpr int horizontalMargin = 22;
inline constexpr int verticalMargin = 18;
inline constexpr int sectionGap = 14;
// The card's width unless its paths need more.
inline constexpr int cardMinWidth = 520;
// The queue beside the card needs room for a tile's figures and buttons.
inline constexpr int queueMinWidth = 420;
// Narrower than this, the card and the queue go into one column.
inline constexpr int columnsMinWidth = cardMinWidth + sectionGap + queueMinWidth;
// Below this height the card would not show its set-up down to the source
// and its buttons beside the queue; one scrolling column shows them better.
inline constexpr int columnsMinHeight = 540;
inline constexpr int glowWidth = 640;
inline constexpr int glowHeight = 420;
inline constexpr int settingsPanelWidth = 340;
inline constexpr int settingsPanelInset = 22;

// The content area inside a window of `window` size: the margins taken off,
// at most maxContentWidth wide and centred.
QRect contentRect(const QSize &window);

// Columns: the card at the left, the queue beside it with the rest of the
// width, each as tall as the area. Compact: one vertically scrolling column,
// the card above the queue, each as tall as its content.
// The card is as wide as it wants (`cardWanted`, the width that shows its
// paths whole), at least cardMinWidth. It leaves the queue queueMinWidth
// while the queue is short (its rows fit its height), half the area
// otherwise.
enum class Arrangement { columns, compact };
Arrangement arrangementFor(const QSize &content);

struct Columns
{
    QRect card;
    QRect queue;
};
Columns columns(const QRect &content, int cardWanted, bool queueShort);

// The settings panel's rectangle: 340 wide, 22 from the top, right and bottom.
QRect settingsPanelRect(const QSize &window);

} // namespace HomeLayout
