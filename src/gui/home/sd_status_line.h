#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// The SD automation line the transfer card shows under its subtitle.
class SdStatusLine
{
    Q_DECLARE_TR_FUNCTIONS(SdStatusLine)

public:
    // nullopt when neither remembering nor auto-start is on.
    static std::optional<QString> build(bool rememberSdPreset,
                                        bool sdAutoStartNextTime,
                                        bool sdImportFullCard,
                                        const std::optional<QString> &rememberedPresetName);
};
