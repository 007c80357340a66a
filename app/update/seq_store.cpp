/*
 * Keeps one number in a small JSON file. accept() compares against highest(), which reads the disk
 * afresh, and a number that is not larger changes nothing.
 */
#include "update/seq_store.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include "update/update_exception.h"

namespace {
QString fileIn(const QString& dir)
{
    return dir + QStringLiteral("/seq.json");
}
}  // namespace

SeqStore::SeqStore(QString dir)
    : m_dir(std::move(dir))
{
}

qint64 SeqStore::highest() const
{
    QFile file(fileIn(m_dir));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // The last argument turns parse exceptions off: malformed text yields a discarded value, which
    // is not an object and so counts as 0.
    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_object())
        return 0;
    const auto seq = json.find("seq");
    return seq != json.end() && seq->is_number_integer() ? seq->get<qint64>() : 0;
}

void SeqStore::accept(qint64 seq)
{
    // Equal numbers stop here too, so accepting the same manifest again writes nothing.
    if (seq <= highest())
        return;
    QSaveFile file(fileIn(m_dir));
    const QByteArray text = QByteArray::fromStdString(nlohmann::json{{"seq", seq}}.dump());
    // The folder must exist before open(), and the old file stays until commit() succeeds.
    if (!QDir().mkpath(m_dir) || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size()
        || !file.commit()) {
        throw UpdateException(
            QStringLiteral("Cannot record the update manifest in %1 (%2).").arg(m_dir, file.errorString()));
    }
}
