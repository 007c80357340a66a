#include "kit/veltrum_table_state.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

constexpr qint64 kDoubleClickUs = 350'000;
constexpr int kPage = 10;

bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

bool isIntegral(const QVariant& v) { return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; }

QString textForm(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("null");
  return v.toString();
}

int sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A sort key prepared once per row, so that sorting 20,000 rows does not convert and
// lower-case the same values again at every comparison.
struct PreparedKey {
  bool number = false;
  bool integral = false;
  qint64 whole = 0;
  double real = 0;
  QString text;  // lower-cased text form
};

PreparedKey prepare(const QVariant& v) {
  PreparedKey k;
  k.number = isNumber(v);
  k.integral = isIntegral(v);
  if (k.integral) k.whole = v.toLongLong();
  if (k.number) k.real = v.toDouble();
  k.text = textForm(v).toLower();
  return k;
}

int compareText(const QString& a, const QString& b) {
  // Code unit by code unit; a prefix sorts first.
  const int n = std::min(a.size(), b.size());
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i].unicode() < b[i].unicode() ? -1 : 1;
  }
  return sign(qint64(a.size()) - qint64(b.size()));
}

int comparePrepared(const PreparedKey& x, const PreparedKey& y) {
  if (x.number && y.number) {
    if (x.integral && y.integral) return x.whole < y.whole ? -1 : (x.whole > y.whole ? 1 : 0);
    return x.real < y.real ? -1 : (x.real > y.real ? 1 : 0);
  }
  return compareText(x.text, y.text);
}

QStringList range(const QStringList& order, int from, int to) { return order.mid(from, to - from + 1); }

}  // namespace

VeltrumTableState::VeltrumTableState(Clock clock) : m_clock(std::move(clock)) {
  if (!m_clock) {
    m_clock = [] {
      static QElapsedTimer timer;
      if (!timer.isValid()) timer.start();
      return timer.nsecsElapsed() / 1000;
    };
  }
}

int VeltrumTableState::compareKeys(const QVariant& x, const QVariant& y) {
  return comparePrepared(prepare(x), prepare(y));
}

void VeltrumTableState::startSort(const QString& column, bool ascending) {
  if (m_sortStarted) return;
  m_sortStarted = true;
  m_sortColumn = column;
  m_ascending = ascending;
}

void VeltrumTableState::headerClicked(const QString& column) {
  m_sortStarted = true;
  if (column == m_sortColumn) {
    m_ascending = !m_ascending;
  } else {
    m_sortColumn = column;
    m_ascending = true;
  }
}

QList<int> VeltrumTableState::displayOrder(int rowCount, const QList<VeltrumSortColumn>& columns) const {
  QList<int> order(rowCount);
  for (int i = 0; i < rowCount; ++i) order[i] = i;
  const auto column = std::find_if(columns.begin(), columns.end(), [&](const VeltrumSortColumn& c) {
    return c.id == m_sortColumn && c.sortKey;
  });
  if (column == columns.end()) return order;
  std::vector<PreparedKey> keys(rowCount);
  for (int i = 0; i < rowCount; ++i) keys[i] = prepare(column->sortKey(i));
  const bool ascending = m_ascending;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const int k = comparePrepared(keys[a], keys[b]);
    return ascending ? k < 0 : k > 0;
  });
  return order;
}

int VeltrumTableState::currentIndex(const QStringList& order, const QStringList& selected) const {
  if (m_cursor) {
    const int i = order.indexOf(*m_cursor);
    if (i >= 0) return i;
  }
  if (!selected.isEmpty()) {
    for (int i = 0; i < order.size(); ++i) {
      if (selected.contains(order[i])) return i;
    }
  }
  return -1;
}

VeltrumTableOutcome VeltrumTableState::click(const QStringList& order, const QStringList& selected, int index,
                                             Qt::KeyboardModifiers modifiers, bool multiSelect) {
  VeltrumTableOutcome out;
  if (index < 0 || index >= order.size()) return out;
  out.consumed = true;
  const QString k = order[index];
  const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  if (multiSelect && command) {
    QStringList next = selected;
    if (next.contains(k)) {
      next.removeAll(k);
    } else {
      next << k;
    }
    out.selection = next;
    m_anchor = k;
  } else if (multiSelect && (modifiers & Qt::ShiftModifier) && m_anchor) {
    const int a = order.indexOf(*m_anchor);
    out.selection = a >= 0 ? range(order, std::min(a, index), std::max(a, index)) : QStringList{k};
  } else {
    out.selection = QStringList{k};
    m_anchor = k;
  }
  m_cursor = k;

  const qint64 now = m_clock();
  const auto last = m_lastClick.constFind(k);
  if (last != m_lastClick.constEnd() && now - *last < kDoubleClickUs) {
    m_lastClick.remove(k);
    out.activate = index;
  } else {
    m_lastClick.insert(k, now);
  }
  return out;
}

VeltrumTableOutcome VeltrumTableState::rightClick(const QStringList& order, const QStringList& selected, int index) {
  VeltrumTableOutcome out;
  if (index < 0 || index >= order.size()) return out;
  out.consumed = true;
  const QString k = order[index];
  if (!selected.contains(k)) {
    out.selection = QStringList{k};
    m_anchor = k;
    out.menuKeys = {k};
  } else {
    out.menuKeys = selected;
  }
  return out;
}

VeltrumTableOutcome VeltrumTableState::key(const QStringList& order, const QStringList& selected, int key,
                                           Qt::KeyboardModifiers modifiers, bool multiSelect) {
  VeltrumTableOutcome out;
  const int n = order.size();
  if (n == 0) return out;
  const int c = currentIndex(order, selected);
  const auto clamp = [n](int i) { return std::clamp(i, 0, n - 1); };
  std::optional<int> target;
  switch (key) {
    case Qt::Key_Down: target = clamp(c + 1); break;
    case Qt::Key_Up: target = c > 0 ? c - 1 : 0; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = n - 1; break;
    case Qt::Key_PageDown: target = clamp(c + kPage); break;
    case Qt::Key_PageUp: target = clamp(c - kPage); break;
    default: break;
  }
  if (target) {
    const int t = *target;
    const QString k = order[t];
    if (multiSelect && (modifiers & Qt::ShiftModifier) && m_anchor) {
      const int a = order.indexOf(*m_anchor);  // -1 when the anchor row is not shown
      out.selection = range(order, std::max(0, std::min(a, t)), std::max(a, t));
    } else {
      out.selection = QStringList{k};
      m_anchor = k;
    }
    m_cursor = k;
    out.scrollTo = t;
    out.consumed = true;
    return out;
  }
  const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  if (key == Qt::Key_A && command && multiSelect) {
    out.selection = order;
    out.consumed = true;
    return out;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && c >= 0) {
    out.consumed = true;
    out.activate = c;
  }
  return out;
}
