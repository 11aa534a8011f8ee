/*
 * Expands a preset's subfolder template for one source folder and joins the outcome to the
 * preset's base and backup bases. Both destination functions go through underBase, which renders
 * the template at the current time for each base it is given. Nothing here reads or creates
 * folders; the results are plain text.
 */
#include "core/presets/destination_template.h"

#include "core/io/app_paths.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace DestinationTemplate {

QString renderTemplate(const QString &pattern, const QString &sourcePath, const QDateTime &now)
{
    const QDate date = now.date();
    const QString year = QString::number(date.year());
    // Padded to two digits, so March gives "03" and dated folder names sort in date order.
    const QString month = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString day = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString isoDate = year + QLatin1Char('-') + month + QLatin1Char('-') + day;

    QString result = pattern;
    result.replace(QStringLiteral("{YYYY}"), year);
    result.replace(QStringLiteral("{MM}"), month);
    result.replace(QStringLiteral("{DD}"), day);
    result.replace(QStringLiteral("{DATE}"), isoDate);
    result.replace(QStringLiteral("{SOURCE_NAME}"), basename(sourcePath));
    return result;
}

QString renderTemplate(const QString &pattern, const QString &sourcePath)
{
    return renderTemplate(pattern, sourcePath, QDateTime::currentDateTime());
}

QString basename(const QString &path)
{
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Skipping empty parts lets a trailing slash pass: "D:\DCIM\" is unified to "D:/DCIM/" and
    // gives "DCIM".
    const QStringList pieces = unified.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? path : pieces.last();
}

QString prettyEnum(const QString &valueName)
{
    if (valueName.isEmpty())
        return {};
    // Both matched letters are put back around the space, so "useSHA" becomes "use SHA"; a run of
    // capitals is not split.
    static const QRegularExpression camelHump(QStringLiteral("([a-z])([A-Z])"));
    QString label = valueName;
    label.replace(camelHump, QStringLiteral("\\1 \\2"));
    label[0] = label[0].toUpper();
    return label;
}

QString sortModeLabel(SortMode mode)
{
    switch (mode) {
    case SortMode::none:
        return QCoreApplication::translate("DestinationTemplate", "None");
    case SortMode::byDate:
        return QCoreApplication::translate("DestinationTemplate", "Date");
    case SortMode::byFolder:
        return QCoreApplication::translate("DestinationTemplate", "File type");
    case SortMode::mirror:
        return QCoreApplication::translate("DestinationTemplate", "Mirror folders");
    }
    // Reached only by a value outside the enumerators.
    return QCoreApplication::translate("DestinationTemplate", "None");
}

namespace {

QString underBase(const QString &base, const TransferPreset &preset, const QString &source)
{
    // Trimming comes after rendering, so a template that renders to spaces alone counts as no
    // subfolder.
    const QString subfolder = renderTemplate(preset.destinationSubfolderTemplate, source).trimmed();
    return subfolder.isEmpty() ? base : AppPaths::joinPath(base, subfolder);
}

} // namespace

std::optional<QString> presetDestination(const TransferPreset &preset, const QString &source)
{
    const QString base = preset.baseDestinationPath.trimmed();
    if (base.isEmpty())
        return std::nullopt;
    return underBase(base, preset, source);
}

QStringList presetBackupDestinations(const TransferPreset &preset, const QString &source)
{
    QStringList destinations;
    for (const QString &base : preset.backupBaseDestinations) {
        // Blank bases are passed over, so the result can be shorter than the preset's list and
        // positions need not match.
        if (!base.trimmed().isEmpty())
            destinations.append(underBase(base.trimmed(), preset, source));
    }
    return destinations;
}

} // namespace DestinationTemplate
