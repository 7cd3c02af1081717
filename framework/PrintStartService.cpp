#include "framework/PrintStartService.h"

#include <QLabel>

namespace framework {

namespace {
PrintStartService *g_service = nullptr;
}

PrintStartService &PrintStartService::instance()
{
    static PrintStartStandIn standIn;
    return g_service ? *g_service : standIn;
}

void PrintStartService::ApplyLLFontString(const QString &font, QLabel *label, bool setCaption)
{
    if (!label)
        return;
    label->setProperty("LLFontString", font);
    if (setCaption) {
        // The face name is the string's last field.
        const QString inner = font.trimmed().remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        // "{(0,0,0),8,-11,Arial}" gives "Arial"; an empty string also gives "Arial".
        const QString face = inner.isEmpty() ? QStringLiteral("Arial") : inner.section(QLatin1Char(','), -1).trimmed();
        label->setText(face);
    }
}

QString PrintStartService::GetLLFontString(const QLabel *label) const
{
    return label ? label->property("LLFontString").toString() : QString();
}

void PrintStartService::install(PrintStartService *service)
{
    g_service = service;
}

}  // namespace framework
