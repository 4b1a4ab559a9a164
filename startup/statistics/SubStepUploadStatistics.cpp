/*
 * Runs one callback between the sub-step's start and its immediate finish.
 */
#include "startup/statistics/SubStepUploadStatistics.h"

namespace YarvGame::StartUp {

void SubStepUploadStatistics::Start() {
    StartUpSubStep::Start();
    RunStatisticsCallback(startCallback, "UploadStatistics");
    FinishAndPause();
}

}  // namespace YarvGame::StartUp
