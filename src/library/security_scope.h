#pragma once

#include <QString>
#include <QStringList>

// Bookkeeping of the folders and files the model holds access to.
//
// Access rights to a user-chosen location have no meaning on Linux: a file the
// process can open is open to it. The model still keeps the list of what it
// "holds" so that opening another folder releases everything of the previous
// one in one place. Main thread only.
class SecurityScope {
  public:
    void start(const QString& path) { m_held.append(path); }
    void stopAll() { m_held.clear(); }
    const QStringList& held() const { return m_held; }

  private:
    QStringList m_held;
};
