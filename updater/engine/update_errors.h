#pragma once

namespace darvell {

// Numeric failure codes of the update engine, shown as "(코드:%d)".
enum UpdateError : int {
    kUpdateOk = 0,
    kErrNoLocalData = 1010,       // Create: local data file missing or not valid
    kErrNoVersion = 1020,         // Create: no server delivered a valid version file
    kErrThreadCreate = 2010,      // Update: the update thread could not be created
    kErrCreateHttp = 3010,        // no server answered, or a connection could not be opened
    kErrDataFile = 3020,          // the zipped data file could not be fetched or unpacked
    kErrLoadItem = 3030,          // the data file could not be read
    kErrCheckCancelled = 3040,    // the item check was cancelled
    kErrWorkerStart = 3050,       // a download worker could not be started
    kErrDownloadCancelled = 3060, // the run was cancelled during the downloads
    kErrItemsLeft = 3070,         // both workers stopped while items were still pending
    kErrDataSignature = 3080,     // the data file's signature does not verify with the key
    kErrItemDigest = 3090,        // items were refused: content differs from the signed digest
};

} // namespace darvell
