#pragma once

#include <QColor>
#include <QString>

class QApplication;

// The one dark theme: palette, metrics and the application style sheet.
namespace Theme {

inline const QColor backgroundTop{0x15, 0x1A, 0x24};
inline const QColor backgroundBottom{0x0B, 0x0D, 0x12};
inline const QColor dialogBackground{0x0F, 0x12, 0x1A};
inline const QColor surface{255, 255, 255, 15};       // white at 6 %
inline const QColor surfaceHover{255, 255, 255, 26};
inline const QColor border{255, 255, 255, 31};        // white at 12 %
inline const QColor text{255, 255, 255};
inline const QColor secondaryText{255, 255, 255, 199}; // white at 78 %
// Hints and placeholders: white at 67 %, at least 4.5:1 on every background
// they are drawn on, a hovered field on the card's glass too (45 % measured
// 4.0:1 on a hovered tile of the window). Secondary text stays a step above.
inline const QColor hintText{255, 255, 255, 171};

// The frosted glass of the card and the panels, over the blurred backdrop:
// a faint white fill and a sheen that fades from the top edge.
inline const QColor glassFill{255, 255, 255, 14};
inline const QColor glassSheen{255, 255, 255, 18};
// How strong the glow behind the card is at its centre and halfway out (of
// 255): faint enough that every text colour on the glass above it keeps 4.5:1.
inline constexpr int glowAlpha = 26;
inline constexpr int glowHalfwayAlpha = 10;

inline const QColor accent{0x7C, 0x3A, 0xED};          // violet
inline const QColor accentHover{0x8B, 0x5C, 0xF6};
inline const QColor accentPressed{0x6D, 0x28, 0xD9};
inline const QColor sky{0x38, 0xBD, 0xF8};
inline const QColor cyan{0x22, 0xD3, 0xEE};
inline const QColor green{0x22, 0xC5, 0x5E};
inline const QColor amber{0xF5, 0x9E, 0x0B};
inline const QColor lightBlue{0x7D, 0xD3, 0xFC};
inline const QColor red{0xF8, 0x71, 0x71}; // light enough for text on a tile
inline const QColor orange{0xF9, 0x73, 0x16};

inline constexpr int radiusButton = 14;
inline constexpr int radiusTile = 16;
inline constexpr int radiusCard = 20;
inline constexpr int radiusDialog = 24;

inline constexpr int spaceXs = 8;
inline constexpr int spaceS = 12;
inline constexpr int spaceM = 14;
inline constexpr int spaceL = 18;
inline constexpr int spaceXl = 22;

inline constexpr int fontBody = 13;
inline constexpr int fontSecondary = 11;
inline constexpr int fontTitle = 18;

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor &color);

QString styleSheet();

// Sets the dark palette, the font and the style sheet on the application.
void apply(QApplication &application);

} // namespace Theme
