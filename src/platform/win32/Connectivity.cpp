/*
 * Asks the Network List Manager over COM for the connectivity flags and for internet reachability.
 * If the manager cannot be created or queried, it returns the default Connectivity.
 */
#include "platform/Connectivity.h"

#include <netlistmgr.h>
#include <objbase.h>

namespace Platform {

Connectivity GetConnectivity() {
    Connectivity state;
    // COM is set up for this call when the thread has not done it yet.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    INetworkListManager* manager = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                                   reinterpret_cast<void**>(&manager)))) {
        NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
        VARIANT_BOOL internet = VARIANT_FALSE;
        // If IsConnectedToInternet fails, connectedToInternet stays false while the flags are
        // kept.
        if (SUCCEEDED(manager->GetConnectivity(&connectivity))) {
            state.managerAvailable = true;
            state.flags = static_cast<uint32_t>(connectivity);
            state.connectedToInternet =
                SUCCEEDED(manager->IsConnectedToInternet(&internet)) && internet != VARIANT_FALSE;
        }
        manager->Release();
        CoFreeUnusedLibraries();
    }
    // Only a successful init, S_FALSE included, is balanced here. A thread already in another
    // apartment is left as it was.
    if (SUCCEEDED(init)) CoUninitialize();
    return state;
}

}  // namespace Platform
