// Every shipped binary carries a version resource with the project's version,
// the company and product, a description and its own file name, read back
// the way Windows Explorer and installers read it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_install.h"

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class VersionResource : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::wstring path = (kelvapi::test::BinFolder() / GetParam()).wstring();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << GetParam() << " has no version resource (error " << GetLastError() << ")";
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data_.data()));
    }

    std::wstring Text(const wchar_t* key) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr)
            return L"(missing)";
        return std::wstring(value);
    }

    std::vector<unsigned char> data_;
};

TEST_P(VersionResource, CarriesTheProjectVersionAndNames) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD high = MAKELONG(KELVAPI_TEST_VERSION_MINOR, KELVAPI_TEST_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, KELVAPI_TEST_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);

    EXPECT_EQ(Text(L"FileVersion"), Wide(KELVAPI_TEST_VERSION));
    EXPECT_EQ(Text(L"ProductVersion"), Wide(KELVAPI_TEST_VERSION));
    EXPECT_EQ(Text(L"CompanyName"), Wide(KELVAPI_TEST_COMPANY));
    EXPECT_EQ(Text(L"ProductName"), Wide(KELVAPI_TEST_PRODUCT));
    EXPECT_EQ(Text(L"OriginalFilename"), Wide(GetParam()));
    const std::wstring description = Text(L"FileDescription");
    EXPECT_NE(description, L"(missing)");
    EXPECT_FALSE(description.empty());
}

INSTANTIATE_TEST_SUITE_P(Shipped, VersionResource,
                         ::testing::Values("KELVAPI.dll", "RavoLumora.dll", "RavoProfyle.dll", "RavoChromat.dll",
                                           "kelvctl.exe"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

}  // namespace
