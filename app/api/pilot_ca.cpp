/*
 * Reads the certificate from a Qt resource (the ":/" path) built into the program, in one blocking
 * read despite the task type.
 */
#include "api/pilot_ca.h"

#include <stdexcept>

#include <QFile>

QCoro::Task<QByteArray> loadPilotCa()
{
    QFile file(QStringLiteral(":/assets/veltrum-ca.crt"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The pilot certificate authority (assets/veltrum-ca.crt) cannot be read.");
    co_return file.readAll();
}
