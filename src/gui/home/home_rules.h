#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Pure layout and text rules of the home screen.
namespace HomeRules {

inline constexpr int maxContentWidth = 1200;
inline constexpr int horizontalMargin = 22;
inline constexpr int verticalMargin = 18;
inline constexpr int sectionGap = 14;
inline constexpr int compactBelowWidth = 900;
inline constexpr int compactBelowHeight = 680;
inline constexpr int neverCompactFromWidth = 1050;
inline constexpr int cardMaxWidth = 520;
inline constexpr int glowWidth = 640;
inline constexpr int glowHeight = 420;
inline constexpr int settingsPanelWidth = 340;
inline constexpr int settingsPanelInset = 22;

// The content area inside a window of `window` size: the margins taken off,
// at most maxContentWidth wide and centred.
QRect contentRect(const QSize &window);

// Compact (one scrolling column) for a content area of `available` size.
bool isCompact(const QSize &available);

// Shares of the wide layout's height for the card and the queue panel.
struct Shares
{
    int card;
    int queue;
};
Shares wideShares(bool historyOpen);

// The settings panel's rectangle: 340 wide, 22 from the top, right and bottom.
QRect settingsPanelRect(const QSize &window);

// The SD automation line the transfer card shows; nullopt when there is none.
std::optional<QString> buildSdStatusLine(bool rememberSdPreset,
                                         bool sdAutoStartNextTime,
                                         bool sdImportFullCard,
                                         const std::optional<QString> &rememberedPresetName);

} // namespace HomeRules
