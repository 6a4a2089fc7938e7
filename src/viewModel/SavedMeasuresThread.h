#pragma once
// The saved-measures page's worker task: the common worker task, telling the
// number of failures after each failed call.

#include "viewModel/shell/WorkerTask.h"

class SavedMeasuresThread : public WorkerTask {
public:
    using WorkerTask::WorkerTask;
};
