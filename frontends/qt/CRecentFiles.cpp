#include "qt/CRecentFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "platform/IMessageService.h"
#include "qt/CSettings.h"

namespace {
// Recent files longer than this many average characters are shortened in the middle.
constexpr int RECENT_FILE_CHARS = 60;
}  // namespace

CRecentFiles::CRecentFiles(QMenu& menu, QAction& before, int firstId, CSettings& settings,
                           IMessageService& messages, OpenHandler open)
    : QObject(&menu),
      m_menu(menu),
      m_before(before),
      m_nFirstId(firstId),
      m_settings(settings),
      m_messages(messages),
      m_open(std::move(open))
{
    UpdateItems();
    connect(&m_menu, &QMenu::aboutToShow, this, &CRecentFiles::UpdateItems);
}

void CRecentFiles::Add(const QString& file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    QStringList files = m_settings.RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    m_settings.SetRecentFiles(files);
    UpdateItems();
}

void CRecentFiles::Open(const QString& file)
{
    if (QFileInfo::exists(file)) {
        m_open(file);
        return;
    }
    QStringList files = m_settings.RecentFiles();
    files.removeAll(file);
    m_settings.SetRecentFiles(files);
    UpdateItems();
    m_messages.ShowMessage(QStringLiteral("%1 no longer exists. It has been removed from the recent files.")
                               .arg(QDir::toNativeSeparators(file))
                               .toStdString());
}

void CRecentFiles::UpdateItems()
{
    for (QAction* item : m_items) {
        m_menu.removeAction(item);
        item->deleteLater();
    }
    m_items.clear();
    QStringList files = m_settings.RecentFiles();
    const qsizetype missing = files.removeIf([](const QString& file) { return !QFileInfo::exists(file); });
    if (missing != 0) {
        m_settings.SetRecentFiles(files);
    }
    if (files.isEmpty()) {
        return;
    }
    const QFontMetrics metrics = m_menu.fontMetrics();
    m_items << m_menu.insertSeparator(&m_before);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString file = files[i];
        const QString shown = metrics.elidedText(QDir::toNativeSeparators(file), Qt::ElideMiddle,
                                                 metrics.averageCharWidth() * RECENT_FILE_CHARS);
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString(shown).replace('&', "&&")), &m_menu);
        item->setData(m_nFirstId + static_cast<int>(i));
        item->setStatusTip(QStringLiteral("Open ") + file);
        connect(item, &QAction::triggered, this, [this, file] { Open(file); });
        m_menu.insertAction(&m_before, item);
        m_items << item;
    }
    m_items << m_menu.insertSeparator(&m_before);
}
