/*
 * Builds a label whose look comes wholly from its own style sheet; the parent, when given, owns
 * it.
 */
#include "gui/widgets/styled_label.h"

#include "gui/style/theme.h"

#include <QLabel>

QLabel *makeStyledLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color,
                        QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The weight goes in as its number, so DemiBold at 13 pixels gives "font-size: 13px;
    // font-weight: 600".
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(Theme::css(color))
                             .arg(pixelSize)
                             .arg(int(weight)));
    return label;
}
