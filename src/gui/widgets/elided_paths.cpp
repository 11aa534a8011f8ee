#include "gui/widgets/elided_paths.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// A whole date inside a folder's name: 2026-12-16, 2026_12_16, 2026.12.16 or 20261216.
const QRegularExpression &wholeDate()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<!\\d)(?:19|20)\\d\\d([-_.]?)(?:0[1-9]|1[0-2])\\1(?:[0-2]\\d|3[01])(?!\\d)"));
    return pattern;
}

bool isYear(const QString &folder)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:19|20)\\d\\d$"));
    return pattern.match(folder).hasMatch();
}

bool isMonthOrDay(const QString &folder)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,2}$"));
    return pattern.match(folder).hasMatch();
}

struct Folder
{
    QString name;
    int keep = 0;             // higher stays longer
    qsizetype dateAt = -1;    // where a whole date starts in the name; -1: none
    qsizetype dateLength = 0;
    bool dated = false;
    bool shown = true;
};

// How long each folder stays, by what it tells about the path.
QList<Folder> rank(const QStringList &names)
{
    QList<Folder> folders;
    for (const QString &name : names)
        folders.append({.name = name});
    const qsizetype count = folders.size();
    // Mount folders and the user's folder under them say nothing of the drive.
    static const QStringList mountFolders{QStringLiteral("media"), QStringLiteral("mnt"), QStringLiteral("Volumes"),
                                          QStringLiteral("run")};
    const QString user = qEnvironmentVariable("USER");
    qsizetype drive = 0;
    while (drive < count - 1
           && (mountFolders.contains(folders[drive].name) || (drive > 0 && folders[drive].name == user)))
        ++drive;
    for (qsizetype i = 0; i < count; ++i) {
        Folder &folder = folders[i];
        const QRegularExpressionMatch match = wholeDate().match(folder.name);
        if (match.hasMatch()) {
            folder.dated = true;
            folder.dateAt = match.capturedStart();
            folder.dateLength = match.capturedLength();
        }
        // A year folder and the month and day folders under it.
        if (isYear(folder.name) || (i > 0 && folders[i - 1].dated && isMonthOrDay(folder.name)))
            folder.dated = true;
        if (i == count - 1)
            folder.keep = 1000;
        else if (folder.dated)
            folder.keep = 900;
        else if (i == count - 2)
            folder.keep = 600;
        else if (i == drive && drive > 0)
            folder.keep = 500;
        else if (i < drive)
            folder.keep = int(i);
        else
            folder.keep = 100 + int(i);
    }
    return folders;
}

// The folders shown, each run of dropped ones as a single "…".
QString render(const QString &root, const QList<Folder> &folders)
{
    QStringList pieces;
    bool leadingDrop = !folders.isEmpty() && !folders.first().shown;
    for (const Folder &folder : folders) {
        if (folder.shown)
            pieces.append(folder.name);
        else if (pieces.isEmpty() || pieces.last() != ellipsis)
            pieces.append(ellipsis);
    }
    return (leadingDrop ? QString() : root) + pieces.join(QLatin1Char('/'));
}

// The largest n in [low, high] whose text fits `width`; low - 1 when none
// does. The texts must grow with n.
qsizetype longestFitting(const QFontMetrics &metrics, int width, qsizetype low, qsizetype high,
                         const std::function<QString(qsizetype)> &textFor)
{
    qsizetype found = low - 1;
    while (low <= high) {
        const qsizetype middle = low + (high - low) / 2;
        if (metrics.horizontalAdvance(textFor(middle)) <= width) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

} // namespace

namespace ElidedPaths {

QString shorten(const QFontMetrics &metrics, const QString &path, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QString root = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.size() < 2)
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    QList<Folder> folders = rank(names);
    const auto fits = [&] { return metrics.horizontalAdvance(render(root, folders)) <= width; };

    // Whole folders first, the least telling one each time (the leftmost of equals).
    QList<qsizetype> order(folders.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return folders[a].keep < folders[b].keep; });
    for (const qsizetype i : order) {
        if (folders[i].dated || i == folders.size() - 1)
            break;
        folders[i].shown = false;
        if (fits())
            return render(root, folders);
    }
    // Then dated folders keep their date and lose what follows it.
    for (Folder &folder : folders) {
        if (!folder.shown || folder.dateLength == 0)
            continue;
        // A date inside a name: what stands before it goes first.
        const QString from = folder.dateAt > 0 ? ellipsis + folder.name.mid(folder.dateAt) : folder.name;
        const qsizetype dateEnd = (folder.dateAt > 0 ? 1 : 0) + folder.dateLength;
        const auto cutAt = [&](qsizetype n) {
            folder.name = n >= from.size() ? from : from.left(n).trimmed() + ellipsis;
            return render(root, folders);
        };
        const qsizetype n = longestFitting(metrics, width, dateEnd, from.size(), cutAt);
        const QString shortened = cutAt(std::max(n, dateEnd));
        if (n >= dateEnd)
            return shortened;
    }
    // Last, the last folder loses its middle; if even that is not enough,
    // the whole line does.
    Folder &last = folders.last();
    const QString name = last.name;
    const auto keep = [&](qsizetype n) {
        last.name = n >= name.size() ? name : name.left((n + 1) / 2).trimmed() + ellipsis + name.right(n / 2).trimmed();
        return render(root, folders);
    };
    const qsizetype kept = longestFitting(metrics, width, 2, name.size(), keep);
    const QString shortened = keep(std::max<qsizetype>(kept, 2));
    return kept >= 2 ? shortened : metrics.elidedText(shortened, Qt::ElideMiddle, width);
}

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
        pieces.append(granted[i] >= needed[i] ? paths[i] : shorten(metrics, paths[i], granted[i]));
    return pieces.join(separator);
}

} // namespace ElidedPaths
