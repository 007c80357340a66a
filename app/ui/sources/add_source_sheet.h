#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "veltrum/epg/v1/sources.pb.h"

class SourcesStore;
class VeltrumBanner;
class VeltrumButton;
class VeltrumFormRow;
class VeltrumLabel;
class VeltrumSegmented;
class VeltrumTable;
class VeltrumTextField;
class CardFrame;

namespace sources {

// "1 channels in the feed (2 KiB). Hours are counted over the next 48 h."
QString probeCaption(const veltrum::epg::v1::ProbeFeedResponse& probe);
// The probed channels whose name or id contains the filter text (trimmed, any case).
QList<veltrum::epg::v1::ProbeChannel> filterProbed(const veltrum::epg::v1::ProbeFeedResponse& probe,
                                                   const QString& filter);
// Whole days of schedule that `hours` over the next 48 h make: 0, 1 or 2.
int coverageDays(double hours);

// The form that adds a source to a channel by its feed's address: the server downloads
// ("probes") the feed and lists the channels in it; the person picks the one that is this
// channel and adds it. The probe's state lives in the store; what is typed lives here.
class AddSourceSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 660;

    AddSourceSheet(SourcesStore* store, QString channelId, QWidget* parent = nullptr);

    // The kinds of feed, as the source record names them: "xmltv" or "json-api".
    QString kind() const { return m_kind; }
    std::optional<QString> selectedFeedChannel() const { return m_selected; }
    bool adding() const { return m_adding; }
    QString errorText() const { return m_error; }
    // The sheet's actions, Cancel and "Add as a source".
    QList<QWidget*> actions() const;

    void probe();
    void add();
    // The record that adding would send for the current inputs and selection.
    veltrum::epg::v1::Source draftSource() const;

private:
    void refresh();
    void refreshTable();
    void setError(const QString& text);
    QCoro::Task<> addSelected();

    QPointer<SourcesStore> m_store;
    QString m_channelId;
    QString m_kind = QStringLiteral("xmltv");
    std::optional<QString> m_selected;
    bool m_adding = false;
    QString m_error;
    // The probe result the table was filled from, to refill it only when that changes.
    std::optional<std::string> m_tableFor;
    QString m_tableFilter;

    VeltrumTextField* m_url = nullptr;
    VeltrumSegmented* m_kindControl = nullptr;
    VeltrumButton* m_probe = nullptr;
    VeltrumBanner* m_probeError = nullptr;
    QWidget* m_result = nullptr;
    VeltrumLabel* m_caption = nullptr;
    VeltrumTextField* m_filter = nullptr;
    VeltrumTable* m_table = nullptr;
    VeltrumTextField* m_variant = nullptr;
    VeltrumTextField* m_timezone = nullptr;
    VeltrumBanner* m_errorBanner = nullptr;
    VeltrumButton* m_cancel = nullptr;
    VeltrumButton* m_add = nullptr;
};

// Clears the store's last probe, then shows the sheet for `channelId` over `context`'s
// window; completes when it closes.
QCoro::Task<> showAddSourceSheet(QWidget* context, SourcesStore* store, QString channelId);

}  // namespace sources
