#include "gui/widgets/elided_paths.h"

#include <QList>

#include <algorithm>
#include <numeric>

namespace ElidedPaths {

QString fit(const QFontMetrics &metrics, const QStringList &paths, const QString &separator, int width)
{
    if (paths.isEmpty())
        return {};
    const qsizetype count = paths.size();
    int room = width - int(count - 1) * metrics.horizontalAdvance(separator);
    // Shortest first: each takes what it needs up to an even share of what
    // is left, so whatever a short path leaves goes to the longer ones.
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    QList<int> needed(count);
    for (qsizetype i = 0; i < count; ++i)
        needed[i] = metrics.horizontalAdvance(paths[i]);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return needed[a] < needed[b]; });
    QList<int> granted(count);
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype i = order[k];
        const int share = qMax(0, room / int(count - k));
        granted[i] = qMin(needed[i], share);
        room -= granted[i];
    }
    QStringList pieces;
    for (qsizetype i = 0; i < count; ++i)
        pieces.append(granted[i] >= needed[i] ? paths[i] : metrics.elidedText(paths[i], Qt::ElideMiddle, granted[i]));
    return pieces.join(separator);
}

} // namespace ElidedPaths
