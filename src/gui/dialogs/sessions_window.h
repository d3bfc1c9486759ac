#pragma once

#include "core/journal/journal_types.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class JournalStore;
class Prompts;
class QLabel;
class QPushButton;
class QThread;
class QTreeWidget;

// The sessions the journal keeps, newest first, each to export as CSV, TXT or log, or to delete.
// An export runs on a thread of its own with its own store, so a large session never holds up
// the window.
class SessionsWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Export { Csv, Txt, Log };

    // `writing` is the session this instance is writing now (0 when none) and `read_back` the
    // sessions whose lines the caches read back from the journal: never deleted here.
    SessionsWindow(JournalStore &store, std::shared_ptr<Prompts> prompts, qint64 writing,
                   QWidget *parent, std::vector<qint64> read_back = {});
    ~SessionsWindow() override;

    void refresh();
    void export_chosen(Export kind);
    void delete_chosen();
    bool exporting() const { return export_thread_ != nullptr; }

    QTreeWidget *list() const { return list_; }

signals:
    // After each export, with the reason when it failed.
    void export_finished(std::optional<QString> error);

private:
    struct ExportJob;

    std::optional<JournalSessionInfo> chosen() const;
    void update_buttons();
    void show_progress();
    void finish_export();

    JournalStore &store_;
    std::shared_ptr<Prompts> prompts_;
    qint64 writing_;
    std::vector<qint64> read_back_;
    std::vector<JournalSessionInfo> sessions_;
    QTreeWidget *list_;
    QLabel *progress_label_;
    QPushButton *export_buttons_[3];
    QPushButton *delete_button_;
    QThread *export_thread_ = nullptr;
    std::shared_ptr<ExportJob> job_;
};
