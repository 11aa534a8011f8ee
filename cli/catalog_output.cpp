#include "catalog_output.h"

#include "copy_command.h"

#include "core/catalog/catalog_location.h"
#include "core/catalog/catalog_writer.h"
#include "core/io/json_values.h"

#include <QDateTime>

namespace CatalogOutput {

int fail(const QString &message)
{
    print(stderr, QStringLiteral("tovanel-cli: %1\n").arg(message).toLocal8Bit());
    return ExitCode::failed;
}

std::unique_ptr<CatalogConnection> openCatalog()
{
    CatalogWriter(CatalogWriter::Options{}).flush();
    QString error;
    const std::optional<CatalogLocation> location = CatalogLocation::current(&error);
    if (!location) {
        fail(error);
        return nullptr;
    }
    auto connection = std::make_unique<CatalogConnection>(*location);
    error = connection->open();
    if (!error.isEmpty()) {
        fail(error);
        return nullptr;
    }
    return connection;
}

QString shownTime(std::int64_t ms)
{
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("never");
}

Json jsonTime(std::int64_t ms)
{
    return ms > 0 ? Json(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString())
                  : Json(nullptr);
}

QByteArray line(const Json &object)
{
    return JsonValues::compact(object) + '\n';
}

} // namespace CatalogOutput
