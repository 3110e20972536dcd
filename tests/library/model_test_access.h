#pragma once

// Test access to LibraryModel state that only the pipeline and the mark
// routine set: rows, groups, people, the undo stack, a restored session (so
// that mark changes ask for a session save), the mark routines and their
// clock, the model's analysis run (its steps, buffers and flush), and
// deterministic waits for the model's pools. Also small builders of synthetic
// groups and readers of the visible list.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "analysis_run_test_access.h"
#include "library/analysis_run.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/pipeline_steps.h"
#include "library/session_writer.h"
#include "platform/tasks/task_pool.h"

struct LibraryModelTestAccess {
    // Replaces the rows, as a new run does (rowsReset).
    static void setItems(LibraryModel& model, std::vector<PhotoItem> rows) {
        model.resetRows(std::move(rows));
    }
    static void setGroups(LibraryModel& model, std::vector<PhotoGroup> groups) {
        model.setGroups(std::move(groups));
    }
    static void setPeople(LibraryModel& model, std::vector<PersonCluster> people) {
        model.setPeople(std::move(people));
    }
    static void setUndoStack(LibraryModel& model, std::vector<LibraryModel::UndoEntry> stack) {
        model.setUndoStack(std::move(stack));
        model.setCanUndo(!model.m_undoStack.empty());
    }
    // As after a folder's saved marks were applied: saves go to `folder`.
    static void restoreSession(LibraryModel& model, const QString& folder) {
        model.setSessionFolder(QUrl::fromLocalFile(folder));
        model.setIsSessionRestored(true);
    }
    static void cancelPendingSave(LibraryModel& model) { model.cancelPendingSave(); }
    static bool hasPendingSave(const LibraryModel& model) { return model.hasPendingSave(); }
    static const std::vector<LibraryModel::UndoEntry>& undoStack(const LibraryModel& model) {
        return model.m_undoStack;
    }
    static std::optional<QDateTime> lastMarkAt(const LibraryModel& model) { return model.m_lastMarkAt; }
    // The wall clock of the culling time; null restores the real one.
    static void setMarkClock(LibraryModel& model, LibraryModel::MarkClock clock) {
        model.setMarkClock(std::move(clock));
    }
    // Records a folder as the most recently opened one, as an opening does.
    static void saveRecentFolder(const QUrl& folder) { LibraryModel::saveRecentFolders(folder); }
    // The mark routines the public marking commands are made of.
    static void applyRating(LibraryModel& model, const QSet<QUuid>& ids, std::int64_t rating) {
        model.applyRating(ids, rating);
    }
    static void setPicked(LibraryModel& model, const QSet<QUuid>& ids, bool value) {
        model.setPicked(ids, value);
    }
    static void toggleChosen(LibraryModel& model, const QSet<QUuid>& ids) { model.toggleChosen(ids); }
    static void applyAIPicks(LibraryModel& model, const QSet<QUuid>& ids, const QSet<QUuid>& picks,
                             const AIPreselectOptions& options) {
        model.applyAIPicks(ids, picks, options);
    }
    // As the staged run reports its progress.
    static void setProgress(LibraryModel& model, bool isProcessing, AnalysisStage stage, qint64 processed,
                            qint64 total, qint64 enriched = 0, qint64 enrichTotal = 0) {
        model.setIsProcessing(isProcessing);
        model.setAnalysisStage(stage);
        model.setProcessedCount(processed);
        model.setTotalCount(total);
        model.setEnrichedCount(enriched);
        model.setEnrichTotal(enrichTotal);
    }
    static void setFolderName(LibraryModel& model, std::optional<QString> name) {
        model.setFolderName(std::move(name));
    }
    static void setIsReadingFolder(LibraryModel& model, bool value) { model.setIsReadingFolder(value); }
    // The model's analysis run: its steps, buffers and flush.
    static AnalysisRun& run(LibraryModel& model) { return *model.m_run; }
    static const AnalysisRun& run(const LibraryModel& model) { return *model.m_run; }
    // The per-photo steps of the next stages (a running stage keeps its own).
    static void setSteps(LibraryModel& model, PipelineSteps steps) {
        AnalysisRunTestAccess::setSteps(*model.m_run, std::move(steps));
    }
    static bool isFlushScheduled(const LibraryModel& model) {
        return AnalysisRunTestAccess::isFlushScheduled(*model.m_run);
    }
    static std::size_t pendingCount(const LibraryModel& model) {
        return AnalysisRunTestAccess::pendingCount(*model.m_run);
    }
    static void flushPending(LibraryModel& model) { AnalysisRunTestAccess::flush(*model.m_run); }
    // As a stage-1 lane delivers a result taken from the cache (the flush applies it).
    static void deliverAnalysis(LibraryModel& model, const QUuid& id, const ImageAnalysis& analysis) {
        AnalysisRunTestAccess::deliverAnalysis(*model.m_run, model.importToken(), id, analysis, false);
    }

    // Waits until the model's pools are idle (every background step has
    // finished and queued its delivery), then delivers what they queued.
    // Deterministic: nothing of the model runs afterwards unless a timer
    // fires (the 0.2 s flush, the 0.4 s save) or a delivery starts new work.
    static void drain(LibraryModel& model) {
        for (int round = 0; round < 50; ++round) {
            model.m_tasks->waitForDone();
            AnalysisRunTestAccess::waitForDone(*model.m_run);
            model.m_organizer->waitForDone();
            model.m_settingsWriter->waitForDone();
            model.m_sessionWriter->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (model.m_tasks->isIdle() && AnalysisRunTestAccess::isIdle(*model.m_run) &&
                model.m_organizer->isIdle() && model.m_settingsWriter->isIdle())
                return;
        }
    }
};

namespace library_test {

// Copies of the photos the filter lets through, in library order.
inline std::vector<PhotoItem> filteredItems(const LibraryModel& model) {
    std::vector<PhotoItem> out;
    for (const int r : model.filteredRows()) out.push_back(model.at(r));
    return out;
}

// How long a test waits for a folder's run: its analysis runs at background
// priority, which on a machine whose every core is busy with other work gets
// a small share of them (ctest gives these cases 30 minutes).
inline constexpr int kRunBoundMs = 20 * 60 * 1000;

// Runs the event loop until `signal` of `sender` has been emitted and `done`
// holds (checked after each emission), or `ms` pass; returns whether it held.
template <class Sender, class Signal>
bool waitFor(Sender* sender, Signal signal, const std::function<bool()>& done, int ms = kRunBoundMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(sender, signal, &loop, [&] {
        if (done()) loop.quit();
    });
    limit.start(ms);
    loop.exec();
    QObject::disconnect(connection);
    return done();
}

// The file names of the visible list.
inline QStringList visibleNames(const LibraryModel& model) {
    QStringList out;
    for (const int r : model.visibleRows()) out << FileUrl::lastPathComponent(model.at(r).url);
    return out;
}

// Makes the rows members of one group (groupID, groupKind, key photo) and
// returns the group, members in the given order.
inline PhotoGroup makeGroup(PhotoGroupKind kind, std::initializer_list<PhotoItem*> members,
                            PhotoItem* key = nullptr) {
    PhotoGroup group;
    group.id = QUuid::createUuid();
    group.kind = kind;
    for (PhotoItem* member : members) {
        member->groupID = group.id;
        member->groupKind = kind;
        member->isKeyPhoto = member == key;
        group.photoIDs.push_back(member->id);
    }
    if (key) group.keyPhotoID = key->id;
    return group;
}

}  // namespace library_test
