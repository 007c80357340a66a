#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "api/wire/imports.h"
#include "kit/veltrum_table.h"

// How the rows of a server preview read in the import screen. The table's rows are
// indexes into one shared preview, so a preview of 100,000 rows is never copied.
namespace importrows {

// The row's error; else "Overlaps " and its overlap; else "OK".
QString status(const epg::ImportRow& row);
// 0 for an error, 1 for an overlap, 2 for a good row: the Result column's sort value.
int statusRank(const epg::ImportRow& row);
bool hasProblem(const epg::ImportRow& row);
// "sha256 " and the first 12 characters of the digest.
QString digest(const std::string& sha256);
// The distinct channels of the rows without an error.
int channelCount(const epg::ImportPreview& preview);
// The commit confirmation's question, given the preview's channelCount.
QString commitQuestion(const epg::ImportPreview& preview, int channels);

// What the table lists for one preview, worked out once: the rows by line, all or only
// those with a problem, with their keys (the line as text), and the channel count.
struct Prepared {
    std::shared_ptr<const epg::ImportPreview> preview;
    QList<int> all;
    QStringList allKeys;
    QList<int> problems;
    QStringList problemKeys;
    int channels = 0;
};
// Reads only the preview, so it may run on a worker thread.
std::shared_ptr<const Prepared> prepare(std::shared_ptr<const epg::ImportPreview> preview);

QList<VeltrumColumn<int>> columns(std::shared_ptr<const epg::ImportPreview> preview);

}  // namespace importrows
