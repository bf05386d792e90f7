#include "harness.h"

#include "com_apartment.h"

#include <objbase.h>

using corvella::win32::ComApartment;

namespace {

// Probes the calling thread's COM state without changing it.
HRESULT probe(DWORD model)
{
    const HRESULT result = CoInitializeEx(nullptr, model);
    if (SUCCEEDED(result)) {
        CoUninitialize();
    }
    return result;
}

// Runs `body` on a thread of its own, so nothing else in this program shares its COM state.
void onOwnThread(void (*body)())
{
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID body) -> DWORD {
            reinterpret_cast<void (*)()>(body)();
            return 0;
        },
        reinterpret_cast<LPVOID>(body), 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

} // namespace

WIN32_TEST_CASE(apartment_is_single_threaded_for_its_lifetime)
{
    onOwnThread([] {
        {
            ComApartment apartment;
            CHECK(apartment.initialised());
            CHECK_EQ(probe(COINIT_APARTMENTTHREADED), S_FALSE);
            CHECK_EQ(probe(COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        }
        CHECK_EQ(probe(COINIT_APARTMENTTHREADED), S_OK); // released again
    });
}

WIN32_TEST_CASE(apartment_leaves_a_foreign_model_alone)
{
    onOwnThread([] {
        CHECK_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            ComApartment apartment;
            CHECK(!apartment.initialised());
        }
        // Still the caller's multithreaded apartment: the failed object released nothing.
        CHECK_EQ(probe(COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
    });
}
