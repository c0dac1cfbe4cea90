#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class CSettings;
class IMessageService;
class QAction;
class QMenu;

// The recent files of the File menu, the last opened first, between Open and Exit. Files that
// have gone are left out, and forgotten.
class CRecentFiles : public QObject {
    Q_OBJECT
public:
    using OpenHandler = std::function<void(const QString& file)>;

    // The items go into menu before the item before, carrying the command identifiers from
    // firstId on; choosing one hands its file to open.
    CRecentFiles(QMenu& menu, QAction& before, int firstId, CSettings& settings, IMessageService& messages,
                 OpenHandler open);

    // A file was opened: it goes first.
    void Add(const QString& file);

private:
    void Open(const QString& file);
    // Shows the files that still exist, forgetting the others.
    void UpdateItems();

    QMenu& m_menu;
    QAction& m_before;
    const int m_nFirstId;
    CSettings& m_settings;
    IMessageService& m_messages;
    OpenHandler m_open;
    QList<QAction*> m_items;
};
