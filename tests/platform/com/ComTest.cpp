// COM: thread initialisation, in-process activation through the class's registration (only
// libraries in the install folders, clear failures for everything else), unloading of unused
// server libraries, class identifier texts, task memory, BSTR strings and variants.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/ComFixture.h"
#include "libloaderapi.h"
#include "objbase.h"
#include "oleauto.h"
#include "support/TemporaryMachine.h"
#include "tovex/com_testing.h"

namespace {

namespace fs = std::filesystem;

// Drives activation end to end: a built server is copied onto the temporary machine, its path is
// recorded under CLSID_FixtureNumber, and objects are then asked for through CreateNumber or the
// raw calls. The Com fixture opens COM on the test's thread before a body runs and closes it
// afterwards, so a body must release its interfaces before it returns or the module check at the
// end fails. ComBadServer builds on that fixture with a table of registered paths and the results
// they must give. The tests of identifiers, task memory, strings and variants use plain TEST,
// because those calls are made without initialising COM.
constexpr char kInstalledServer[] = "C:\\Program Files\\Fixtures\\ComFixture.dll";

// A host path fixed at build time, where the built libraries lie before a test copies them onto
// the machine.
fs::path FixtureFolder() {
    return TOVEX_PLATFORM_FIXTURES;
}

// Each test runs with COM initialised on its thread; the last CoUninitialize lets unused server
// libraries go.
class Com : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // S_OK and not S_FALSE: an S_FALSE here would mean that COM was still open on this thread
        // from an earlier test.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    // The module check has to follow CoUninitialize, since that last close is what lets the server
    // library go.
    void TearDown() override {
        CoUninitialize();
        EXPECT_EQ(GetModuleHandleA("ComFixture.dll"), nullptr);
    }

    // Copies a fixture library onto the machine as an installer would.
    static void InstallFixture(const std::string& builtName, const std::string& windowsFolder) {
        // Overwriting lets a second install into the same folder replace the file; without the
        // option copy_file would throw.
        fs::copy_file(FixtureFolder() / builtName, MachineFolder(windowsFolder) / builtName,
                      fs::copy_options::overwrite_existing);
    }

    static void InstallServer() {
        // This folder and kInstalledServer must name the same place, or the registration points at
        // a file that is not there.
        InstallFixture("ComFixture.dll", "C:\\Program Files\\Fixtures");
        ASSERT_EQ(tovex::platform::RegisterInProcessServer(CLSID_FixtureNumber, kInstalledServer),
                  ERROR_SUCCESS);
    }

    // Static, so that a thread's captureless lambda can call it. A non-null outer asks for
    // aggregation.
    static HRESULT CreateNumber(IFixtureNumber** number, IUnknown* outer = nullptr) {
        return CoCreateInstance(CLSID_FixtureNumber, outer, CLSCTX_INPROC_SERVER,
                                IID_IFixtureNumber, reinterpret_cast<void**>(number));
    }
};

TEST(ComInitialisation, CountsPerThreadAndRefusesAnotherModel) {
    // A new thread starts with no COM open, so the counts below do not depend on what the test
    // runner's thread did before.
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        // Two closes match the S_OK and the S_FALSE above; the refused change of model opened
        // nothing and needs none.
        CoUninitialize();
        CoUninitialize();
        // All closed: the thread may choose again.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
        int reserved = 0;
        EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
        EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
        CoUninitialize();  // nothing open: no effect
    }).join();
}

TEST_F(Com, ActivationNeedsCOMOnTheCallingThread) {
    InstallServer();
    // The test's own thread holds the multithreaded model open, yet a second thread that did not
    // call CoInitializeEx is still refused.
    std::thread([] {
        // A non-null start value shows that the failing call itself writes null to the output.
        IFixtureNumber* number = reinterpret_cast<IFixtureNumber*>(1);
        EXPECT_EQ(CreateNumber(&number), CO_E_NOTINITIALIZED);
        EXPECT_EQ(number, nullptr);
    }).join();
}

TEST_F(Com, CreatesAnObjectOfAnInstalledServer) {
    InstallServer();
    IFixtureNumber* number = nullptr;
    ASSERT_EQ(CreateNumber(&number), S_OK);
    ASSERT_NE(number, nullptr);
    LONG value = 0;
    EXPECT_EQ(number->GetNumber(&value), S_OK);
    EXPECT_EQ(value, 42);

    // The same object through IUnknown, and the library is loaded once for two objects.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FixtureNumber, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    IFixtureNumber* second = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IFixtureNumber, reinterpret_cast<void**>(&second)), S_OK);
    // GetModuleHandleA takes no reference on the library, so the pointer is good only while the
    // server stays loaded.
    auto liveCount = reinterpret_cast<FixtureLiveCountFunction>(
        GetProcAddress(GetModuleHandleA("ComFixture.dll"), "FixtureLiveCount"));
    ASSERT_NE(liveCount, nullptr);
    // Two objects but three interface pointers: second came from unknown's QueryInterface, which
    // adds a reference to the same object.
    EXPECT_EQ(liveCount(), 2);
    second->Release();
    unknown->Release();
    number->Release();
    // The count can still be called here because releasing the last object does not unload the
    // library by itself.
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(Com, TheClassFactoryCanBeAskedFor) {
    InstallServer();
    IClassFactory* factory = nullptr;
    // The first half of what CoCreateInstance does in one call; the object is then made by hand
    // from the factory.
    ASSERT_EQ(CoGetClassObject(CLSID_FixtureNumber, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IFixtureNumber* number = nullptr;
    EXPECT_EQ(
        factory->CreateInstance(nullptr, IID_IFixtureNumber, reinterpret_cast<void**>(&number)),
        S_OK);
    number->Release();
    factory->Release();
}

TEST_F(Com, FailuresOfTheServerAreHandedOn) {
    InstallServer();
    IFixtureNumber* number = reinterpret_cast<IFixtureNumber*>(1);
    // Just a non-null address and not a real object, so the refusal has to come before anything
    // calls through it.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&number);
    EXPECT_EQ(CreateNumber(&number, outer), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(number, nullptr);

    IClassFactory* wrong = nullptr;
    // The class is found and its library loads, but its objects do not offer IClassFactory, so the
    // failure comes from the interface request.
    EXPECT_EQ(CoCreateInstance(CLSID_FixtureNumber, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IClassFactory, reinterpret_cast<void**>(&wrong)),
              E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_FixtureNumber, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IFixtureNumber, nullptr),
              E_POINTER);
    CoFreeUnusedLibraries();
}

TEST_F(Com, AClassWithoutAnInProcessServerIsNotRegistered) {
    IFixtureNumber* number = reinterpret_cast<IFixtureNumber*>(1);
    EXPECT_EQ(CreateNumber(&number), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(number, nullptr);

    // Now the class has a registration, but an in-process one, which does not answer a request for
    // a local server.
    InstallServer();
    EXPECT_EQ(CoCreateInstance(CLSID_FixtureNumber, nullptr, CLSCTX_LOCAL_SERVER,
                               IID_IFixtureNumber, reinterpret_cast<void**>(&number)),
              REGDB_E_CLASSNOTREG);
}

// What the registration names, and how activation ends.
struct BadServerCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string libraryPath;
    HRESULT expected;
};

class ComBadServer : public Com, public ::testing::WithParamInterface<BadServerCase> {};

TEST_P(ComBadServer, FailsCleanlyAndLeavesNothingLoaded) {
    // Real libraries are put at the refused places too, so a case fails because of where its path
    // leads and not because the file is missing.
    InstallFixture("ComFixture.dll", "C:\\Users");
    InstallFixture("Fixture.dll", "C:\\Program Files\\Fixtures");
    // A link in the program folder that leads to a library outside the install folders.
    fs::create_symlink(FixtureFolder() / "ComFixture.dll",
                       MachineFolder("C:\\Program Files\\Fixtures") / "Linked.dll");
    // A case without a path gets one built here, because the fixture folder is not known when the
    // table is written: drive Z: followed by the host's path.
    const std::string path = GetParam().libraryPath.empty()
                                 ? "Z:" + FixtureFolder().string() + "/ComFixture.dll"
                                 : GetParam().libraryPath;
    // Registering succeeds for every path in the table; the place is judged at activation.
    ASSERT_EQ(tovex::platform::RegisterInProcessServer(CLSID_FixtureNumber, path), ERROR_SUCCESS);

    IFixtureNumber* number = reinterpret_cast<IFixtureNumber*>(1);
    EXPECT_EQ(CreateNumber(&number), GetParam().expected);
    EXPECT_EQ(number, nullptr);
    EXPECT_EQ(GetModuleHandleA("ComFixture.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("Fixture.dll"), nullptr);
}

// ClimbsOut begins with the program folder's text but resolves to C:\Users\ComFixture.dll, so
// comparing the start of the string would not be enough. Missing and NoClassObjectEntry lie in an
// allowed folder and fail later, at loading and at the entry point.
INSTANTIATE_TEST_SUITE_P(
    Registrations, ComBadServer,
    ::testing::Values(
        BadServerCase{"BuildFolder", "", E_ACCESSDENIED},
        BadServerCase{"UserFolder", "C:\\Users\\ComFixture.dll", E_ACCESSDENIED},
        BadServerCase{"ClimbsOut", "C:\\Program Files\\..\\Users\\ComFixture.dll", E_ACCESSDENIED},
        BadServerCase{"LinkLeadsOut", "C:\\Program Files\\Fixtures\\Linked.dll", E_ACCESSDENIED},
        BadServerCase{"Relative", "ComFixture.dll", E_ACCESSDENIED},
        BadServerCase{"Missing", "C:\\Program Files\\Fixtures\\Missing.dll",
                      HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        BadServerCase{"NoClassObjectEntry", "C:\\Program Files\\Fixtures\\Fixture.dll",
                      CO_E_ERRORINDLL}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Com, UnusedServerLibrariesAreUnloaded) {
    InstallServer();
    IFixtureNumber* number = nullptr;
    ASSERT_EQ(CreateNumber(&number), S_OK);
    // The live object's code lies in the library, so unloading it now would leave number pointing
    // at nothing.
    CoFreeUnusedLibraries();
    EXPECT_NE(GetModuleHandleA("ComFixture.dll"), nullptr) << "an object is still alive";
    number->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleA("ComFixture.dll"), nullptr);
}

// A class served by the test itself.
HRESULT TestClassObject(REFCLSID, REFIID, LPVOID* ppv) {
    *ppv = nullptr;
    // Differs from the REGDB_E_CLASSNOTREG of a failed lookup, so the test can tell that this
    // function was reached.
    return CLASS_E_CLASSNOTAVAILABLE;
}

TEST_F(Com, ATestCanServeAClassItself) {
    tovex::platform::RegisterTestClass(CLSID_FixtureNumber, TestClassObject);
    IFixtureNumber* number = nullptr;
    EXPECT_EQ(CreateNumber(&number), CLASS_E_CLASSNOTAVAILABLE);
    tovex::platform::UnregisterTestClass(CLSID_FixtureNumber);
    EXPECT_EQ(CreateNumber(&number), REGDB_E_CLASSNOTREG);
}

TEST(ComIdentifiers, WritesAndReadsTheBracedForm) {
    OLECHAR text[39];
    // The braced form has 38 characters, and the returned count includes the terminator. A buffer
    // of 38 therefore has no room for the terminator and gives 0.
    ASSERT_EQ(StringFromGUID2(CLSID_FixtureNumber, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6C1F0A52-3B7E-4D19-9A8C-2F5E7D104B21}");
    EXPECT_EQ(StringFromGUID2(CLSID_FixtureNumber, text, 38), 0);

    CLSID read{};
    EXPECT_EQ(CLSIDFromString(u"{6c1f0a52-3b7e-4d19-9a8c-2f5e7d104b21}", &read), S_OK);
    EXPECT_TRUE(IsEqualCLSID(read, CLSID_FixtureNumber));
    // A null text is not an error: it reads as the null identifier.
    EXPECT_EQ(CLSIDFromString(nullptr, &read), S_OK);
    EXPECT_TRUE(IsEqualCLSID(read, CLSID_NULL));
}

TEST(ComIdentifiers, RefusesEverythingElse) {
    // The texts fail on missing braces, a digit outside hexadecimal, a hyphen one place late, a
    // trailing character and a character outside ASCII, among others.
    for (const char16_t* text :
         {u"", u"6C1F0A52-3B7E-4D19-9A8C-2F5E7D104B21", u"{6C1F0A52-3B7E-4D19-9A8C-2F5E7D104B21",
          u"{6C1F0A52-3B7E-4D19-9A8C-2F5E7D104B2G}", u"{6C1F0A52-3B7E4-D19-9A8C-2F5E7D104B21}",
          u"{6C1F0A52-3B7E-4D19-9A8C-2F5E7D104B21}x",
          u"{6C1F0A52-3B7E-4D19-9A8C\u00e9F5E7D104B21}"}) {
        CLSID read = CLSID_FixtureNumber;
        EXPECT_EQ(CLSIDFromString(text, &read), CO_E_CLASSSTRING);
    }
}

TEST(ComTaskMemory, BlocksGrowAndAreFreed) {
    auto* block = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abc", 4);
    // Growing may move the block, so the result replaces the old pointer, which must not be used
    // again.
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

TEST(ComStrings, CarryTheirLengthBeforeTheCharacters) {
    BSTR text = SysAllocString(u"Tovex");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 10u);
    // The four bytes before the characters hold the length in bytes without the terminator: 5
    // characters of 2 bytes give 10.
    DWORD prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(text) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(std::u16string(text), u"Tovex");
    SysFreeString(text);

    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    // Index 3 is the terminator, which lies past the length of 3 and must be zero as well.
    EXPECT_EQ(zeros[0] | zeros[1] | zeros[2] | zeros[3], 0);
    SysFreeString(zeros);

    BSTR part = SysAllocStringLen(u"Tovex", 2);
    EXPECT_EQ(std::u16string(part), u"To");
    SysFreeString(part);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // Twice this many bytes does not fit the 32-bit length prefix, so the request must fail and
    // not wrap to a small block.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    SysFreeString(nullptr);
}

// Counts its references so that a test sees a variant release it.
struct CountedUnknown : IUnknown {
    virtual ~CountedUnknown() = default;
    ULONG references = 1;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Does not delete at zero, because the test keeps the object on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --references; }
};

TEST(ComVariants, ClearFreesWhatTheyHold) {
    static_assert(sizeof(VARIANT) == 24);
    VARIANT value;
    // A junk type shows that VariantInit overwrites the old contents without trying to free them.
    value.vt = 0xFFFF;
    VariantInit(&value);
    EXPECT_EQ(V_VT(&value), VT_EMPTY);

    V_VT(&value) = VT_I4;
    V_I4(&value) = -7;
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(V_VT(&value), VT_EMPTY);

    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocString(u"page");  // freed by the clear (the leak check sees it)
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(V_VT(&value), VT_EMPTY);

    CountedUnknown unknown;
    // Gives the variant a reference of its own: the count goes from 1 to 2, and the clear brings
    // it back to 1.
    unknown.AddRef();
    V_VT(&value) = VT_UNKNOWN;
    V_UNKNOWN(&value) = &unknown;
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(unknown.references, 1u);

    // A refused type leaves the variant as it was, so its type can still be read after the
    // failure.
    V_VT(&value) = 0x4000;
    EXPECT_EQ(VariantClear(&value), DISP_E_BADVARTYPE);
    EXPECT_EQ(V_VT(&value), 0x4000);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
