/*
 * Selects the tool set at build time, handing the trusted keys to the Linux one, and reduces tool
 * output to one line.
 */
#include "update/bundle_tools.h"

#include <QRegularExpression>

#ifdef Q_OS_MACOS
#include "update/bundle_tools_macos.h"
#else
#include "update/bundle_tools_linux.h"
#endif

std::unique_ptr<BundleTools> platformBundleTools(BundleSignature::TrustedKeys trusted)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(trusted);
    return std::make_unique<MacBundleTools>();
#else
    return std::make_unique<LinuxBundleTools>(std::move(trusted));
#endif
}

QString firstLine(const QByteArray& output)
{
    // Trimming first drops leading blank lines, so "\n\nfailed\r\nmore" gives "failed".
    const QString text = QString::fromUtf8(output).trimmed();
    const qsizetype lineBreak = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return lineBreak < 0 ? text : text.left(lineBreak);
}
