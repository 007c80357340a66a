#pragma once

#include <QString>

// The highest update-manifest sequence number this installation has accepted, so that an
// older manifest replayed by an attacker or a stale mirror is refused. Kept in
// <dir>/seq.json as {"seq": N}.
class SeqStore {
public:
    explicit SeqStore(QString dir);

    // 0 when the file is missing or unreadable.
    qint64 highest() const;
    // Records `seq` when it is higher than the highest; the file is replaced atomically, so
    // a crash never leaves half of it. Fails with UpdateException when it cannot be written.
    void accept(qint64 seq);

private:
    QString m_dir;
};
