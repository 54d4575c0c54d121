// The separation state's logged step.
#include "scanflow/ScannerSeparation.h"

#include "logs/DriverLog.h"

void ScannerSeparation::SetNextPage() {
    m_lState = NextPage;
    WriteDriverLog("m_ScannerSeparation.SetNextPage");
}
