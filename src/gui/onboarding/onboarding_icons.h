#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The onboarding pages' pictures, drawn as line art in `box`.
namespace OnboardingIcons {

enum class Icon { folderCopy, route, award };

void paint(QPainter &painter, const QRectF &box, Icon icon, const QColor &color);

} // namespace OnboardingIcons
