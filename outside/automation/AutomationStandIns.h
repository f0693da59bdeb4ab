// In-process stand-ins of the outside programs' automation objects: "Mapple.Document" of the old
// Super Mapple Digital and the cooperation objects of MapFan.net and MapFan PLANNER. They log
// every call (StandInLog.h) and, while their program "runs", show a small map window with what
// they were asked; closing the window ends that program. The objects can be made only while
// qv-install-standins has registered their classes.
#pragma once

namespace qv::standin {

// Registers the makers with the AutomationFactory.
void RegisterAutomationStandIns();

}  // namespace qv::standin
