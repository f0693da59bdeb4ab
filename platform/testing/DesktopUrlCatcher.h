// The desktop's side of opening a link, for tests: while it lives, every URL the program hands the
// desktop (QDesktopServices::openUrl, which ProcessLauncher's OpenWithDesktop ends in) for the
// schemes a link may have is recorded instead of opened.
#pragma once

#include <QObject>
#include <QUrl>

#include <vector>

namespace qv {

class DesktopUrlCatcher final : public QObject {
    Q_OBJECT
public:
    DesktopUrlCatcher();
    ~DesktopUrlCatcher() override;

    const std::vector<QUrl>& Urls() const { return urls_; }
    void Clear() { urls_.clear(); }

public slots:
    void Open(const QUrl& url);

private:
    std::vector<QUrl> urls_;
};

}  // namespace qv
