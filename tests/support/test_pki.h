#pragma once

// TestPki: a throw-away certificate authority and server certificates made with
// tools/make-pki.sh in a temporary folder that disappears with the object.
//
//   TestPki pki;
//   QVERIFY(pki.make({"console=console.example.test", "plain=localhost,127.0.0.1"}));
//   pki.ca();            // PEM of the CA
//   pki.cert("console"); // PEM of the leaf; pki.key("console") its key
//
// Each leaf spec is NAME=SAN[,SAN…] (dotted quads become IP entries). make() may be called
// again to add leaves signed by the same CA. Needs TAVREL_SOURCE_DIR (set for every test).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class TestPki {
public:
    bool make(const QStringList& leaves)
    {
        if (!m_dir.isValid())
            return false;
        const QString script = qEnvironmentVariable("TAVREL_SOURCE_DIR") + QStringLiteral("/tools/make-pki.sh");
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("bash"), QStringList{script, m_dir.path()} + leaves);
        return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    QString path(const QString& fileName) const { return m_dir.filePath(fileName); }
    QByteArray ca() const { return read(QStringLiteral("ca.crt")); }
    QByteArray cert(const QString& leaf) const { return read(leaf + QStringLiteral(".crt")); }
    QByteArray key(const QString& leaf) const { return read(leaf + QStringLiteral(".key")); }

private:
    QByteArray read(const QString& fileName) const
    {
        QFile file(path(fileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

}  // namespace testsupport
