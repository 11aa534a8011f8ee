#include "gui/home/home_layout.h"

#include <algorithm>

namespace HomeLayout {

QRect contentRect(const QSize &window)
{
    const int availableWidth = std::max(0, window.width() - 2 * horizontalMargin);
    const int width = std::min(availableWidth, maxContentWidth);
    const int height = std::max(0, window.height() - 2 * verticalMargin);
    const int left = horizontalMargin + (availableWidth - width) / 2;
    return {left, verticalMargin, width, height};
}

Arrangement arrangementFor(const QSize &content)
{
    const bool wideEnough = content.width() >= columnsMinWidth;
    return wideEnough && content.height() >= columnsMinHeight ? Arrangement::columns : Arrangement::compact;
}

Columns columns(const QRect &content, int cardWanted, bool queueShort)
{
    const int queueWidth = queueShort ? queueMinWidth : (content.width() - sectionGap + 1) / 2;
    const int widest = content.width() - sectionGap - queueWidth;
    const int cardWidth = std::max(cardMinWidth, std::min(cardWanted, widest));
    const QRect card(content.left(), content.top(), cardWidth, content.height());
    const QRect queue(card.right() + 1 + sectionGap, content.top(), content.right() - card.right() - sectionGap,
                      content.height());
    return {card, queue};
}

QRect settingsPanelRect(const QSize &window)
{
    const int height = std::max(0, window.height() - 2 * settingsPanelInset);
    return {window.width() - settingsPanelInset - settingsPanelWidth, settingsPanelInset, settingsPanelWidth, height};
}

} // namespace HomeLayout
