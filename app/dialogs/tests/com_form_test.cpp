/*
 * Tests the widget-free logic behind the communication settings dialog. LoadComForm turns a stored
 * ComSetting record into form values, EnablingFor decides which controls are enabled from the
 * transport, the boxes and whether each driver is loaded, CheckComForm checks only the enabled
 * edits and chooses Write, Refuse or Ignore, and ApplyComForm writes the dialog's own fields back
 * using the numbers the check parsed. Records start from a 0x5A byte pattern, so a whole-struct
 * memcmp catches any write to a field the dialog does not own. Port item texts, IPv4 text, IP
 * search rows and adapter listing through an AdapterSource are covered as well.
 */
#include "com_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace dialogs {
namespace {

// TYPE 1 selects the TCP transport; the flags and counts are chosen so each form field loads a
// value it can be told apart by.
ComSetting StoredRecord() {
    ComSetting s{};
    std::memset(&s, 0x5A, sizeof s);  // fields the dialog does not own hold a visible pattern
    s.TYPE = 1;
    s.PORT = 3;
    s.TCP_AUTO_SEARCH = 0;
    s.TCP_IP = 0xC0A8000A;
    s.TCP_PORT = 60177;
    s.ECAT_AUTO_SEARCH = 1;
    // The whole name array is zeroed first because the copy writes only the four characters of
    // "eth1" and no terminator.
    std::fill(std::begin(s.ECAT_DEVICE_NAME), std::end(s.ECAT_DEVICE_NAME), u'\0');
    std::u16string name = u"eth1";
    std::copy(name.begin(), name.end(), s.ECAT_DEVICE_NAME);
    s.ECAT_CHECK_SLAVE = 1;
    s.ECAT_SLAVE_CNT = 4;
    s.ECAT_SAFE_MODE = 0;
    s.MNET_LINE_NO = 2;
    s.MNET_CHECK_SLAVE = 0;
    s.MNET_SLAVE_CNT = 7;
    return s;
}

// Stored values 0 to 3 pick their transport; anything outside that range, such as 4 or -1, falls
// back to Serial.
TEST(ComFormTest, StoredTypeChoosesRadio) {
    EXPECT_EQ(TransportFromStored(0), ComTransport::Serial);
    EXPECT_EQ(TransportFromStored(1), ComTransport::Tcp);
    EXPECT_EQ(TransportFromStored(2), ComTransport::EtherCat);
    EXPECT_EQ(TransportFromStored(3), ComTransport::Motionnet);
    EXPECT_EQ(TransportFromStored(4), ComTransport::Serial);
    EXPECT_EQ(TransportFromStored(-1), ComTransport::Serial);
}

// Stored numbers come back as decimal text for the edits (60177 gives u"60177"), the address stays
// numeric and each 0/1 flag becomes a bool.
TEST(ComFormTest, LoadShowsStoredValues) {
    const ComForm form = LoadComForm(StoredRecord());
    EXPECT_EQ(form.transport, ComTransport::Tcp);
    EXPECT_EQ(form.portItem, 3);
    EXPECT_FALSE(form.tcpAutoSearch);
    EXPECT_TRUE(form.ecatAutoSearch);
    EXPECT_TRUE(form.ecatCheckSlave);
    EXPECT_FALSE(form.ecatSafeMode);
    EXPECT_FALSE(form.mnetCheckSlave);
    EXPECT_EQ(form.tcpIp, 0xC0A8000Au);
    EXPECT_EQ(form.tcpPort, u"60177");
    EXPECT_EQ(form.ecatSlaveCount, u"4");
    EXPECT_EQ(form.ecatDeviceName, u"eth1");
    EXPECT_EQ(form.mnetLineNo, u"2");
    EXPECT_EQ(form.mnetSlaveCount, u"7");
}

// Stored port 0 shows the automatic-search item, 3 shows COM3 and OK writes 3 back.
TEST(ComFormTest, PortItemsRoundTrip) {
    ::setenv("ORMCS_SERIAL_PORTS", "/dev/pts/91,/dev/pts/92,/dev/pts/93", 1);
    // Item 0 is the automatic search entry; item n names COMn and adds the nth path from
    // ORMCS_SERIAL_PORTS when there is one, so item 3 shows the third path and item 4, past the
    // three given, shows COM4 alone.
    EXPECT_EQ(ComPortItemText(nullptr, 0), u"----Auto search----");
    EXPECT_EQ(ComPortItemText(nullptr, 3), u"COM3 (/dev/pts/93)");
    EXPECT_EQ(ComPortItemText(nullptr, 4), u"COM4");
    // The combo's list, read in one go, says the same for every item.
    const std::vector<std::u16string> items = ComPortItemTexts(nullptr);
    // The combo holds kComPortItemCount items, and the list read in one go must match the texts
    // built one item at a time.
    ASSERT_EQ(items.size(), static_cast<size_t>(kComPortItemCount));
    for (int i = 0; i < kComPortItemCount; ++i)
        EXPECT_EQ(items[static_cast<size_t>(i)], ComPortItemText(nullptr, i)) << i;
    ::unsetenv("ORMCS_SERIAL_PORTS");

    // 255 is the largest value PORT can hold, so the item index equals the stored port over the
    // whole range.
    for (std::uint8_t port : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{255}}) {
        ComSetting s = StoredRecord();
        s.PORT = port;
        const ComForm form = LoadComForm(s);
        EXPECT_EQ(form.portItem, port);
        // The stored transport is TCP, so the port combo is disabled, yet ApplyComForm still
        // writes PORT from portItem.
        const ComOkCheck check = CheckComForm(form, EnablingFor(form, true, true), s);
        ASSERT_EQ(check.action, ComOkAction::Write);
        ComSetting out = StoredRecord();
        // PORT is set to 77 first so the check proves ApplyComForm wrote the port, not that it was
        // already equal.
        out.PORT = 77;
        ApplyComForm(form, check.numbers, out);
        EXPECT_EQ(out.PORT, port);
    }
}

// Each case gives the form inputs and driver presence, followed by one expected enable state per
// ComEnabling field.
struct EnablingCase {
    const char* name;
    ComTransport transport;
    bool tcpAuto, ecatAuto, ecatCheck, mnetCheck, ecatDriver, mnetDriver;
    // expected
    bool comPort, tcpAutoBox, tcpManual, ecatChecks, ecatDevice, ecatSlave, mnetLine, mnetSlave,
        ecatRadio, ecatNotice, mnetRadio, mnetNotice;
};

class ComEnablingTest : public ::testing::TestWithParam<EnablingCase> {};

// Only the transport and the four boxes are set; every other form field keeps its default.
TEST_P(ComEnablingTest, OnlyChosenTransportIsEnabled) {
    const EnablingCase& c = GetParam();
    ComForm form;
    form.transport = c.transport;
    form.tcpAutoSearch = c.tcpAuto;
    form.ecatAutoSearch = c.ecatAuto;
    form.ecatCheckSlave = c.ecatCheck;
    form.mnetCheckSlave = c.mnetCheck;
    const ComEnabling on = EnablingFor(form, c.ecatDriver, c.mnetDriver);
    EXPECT_EQ(on.comPort, c.comPort);
    EXPECT_EQ(on.tcpAutoSearch, c.tcpAutoBox);
    EXPECT_EQ(on.tcpManual, c.tcpManual);
    EXPECT_EQ(on.ecatChecks, c.ecatChecks);
    EXPECT_EQ(on.ecatDevice, c.ecatDevice);
    EXPECT_EQ(on.ecatSlaveCount, c.ecatSlave);
    EXPECT_EQ(on.mnetLine, c.mnetLine);
    EXPECT_EQ(on.mnetSlaveCount, c.mnetSlave);
    EXPECT_EQ(on.ecatRadio, c.ecatRadio);
    EXPECT_EQ(on.ecatNotice, c.ecatNotice);
    EXPECT_EQ(on.mnetRadio, c.mnetRadio);
    EXPECT_EQ(on.mnetNotice, c.mnetNotice);
}

using T = ComTransport;
// Reading the rows: a loaded driver keeps its radio enabled whichever transport is chosen, a
// missing one disables its radio and shows its notice, as in ecatNoDriver, where nothing of
// EtherCAT is enabled; the TCP address edits follow an unchecked automatic search, and the
// Motionnet slave count follows its check box (mnetChecked against mnetUnchecked).
INSTANTIATE_TEST_SUITE_P(
    Rules, ComEnablingTest,
    ::testing::Values(
        // name, transport, tcpAuto ecatAuto ecatCheck mnetCheck ecatDrv mnetDrv,
        //   comPort tcpAutoBox tcpManual ecatChecks ecatDevice ecatSlave mnetLine mnetSlave
        //   ecatRadio ecatNotice mnetRadio mnetNotice
        EnablingCase{"serial", T::Serial, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},
        EnablingCase{"tcpManual", T::Tcp, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0},
        EnablingCase{"tcpAuto", T::Tcp, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},
        EnablingCase{
            "ecatManual", T::EtherCat, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0},
        EnablingCase{"ecatAuto", T::EtherCat, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0},
        EnablingCase{
            "ecatNoDriver", T::EtherCat, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0},
        EnablingCase{
            "mnetChecked", T::Motionnet, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0},
        EnablingCase{
            "mnetUnchecked", T::Motionnet, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0},
        EnablingCase{
            "mnetNoDriver", T::Motionnet, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}),
    [](const ::testing::TestParamInfo<EnablingCase>& info) { return info.param.name; });

// ok says whether parsing succeeds; value is read only when it does.
struct RangeCase {
    const char* text;
    int min;
    int max;
    bool ok;
    int value;
};

class RangedIntTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangedIntTest, ParsesWholeNumbersInRange) {
    const RangeCase& c = GetParam();
    // Widening each char to char16_t works because the texts are plain ASCII.
    const std::u16string text(c.text, c.text + std::strlen(c.text));
    const std::optional<int> value = ParseRangedInt(text, c.min, c.max);
    ASSERT_EQ(value.has_value(), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(*value, c.value);
    }
}

// Both bounds are inclusive (0 and 65535 pass, 65536 and -1 fail), surrounding spaces are accepted
// (" 20 "), while empty text, trailing letters and a number too big for int are refused.
INSTANTIATE_TEST_SUITE_P(
    Edits, RangedIntTest,
    ::testing::Values(RangeCase{"0", 0, 65535, true, 0}, RangeCase{"65535", 0, 65535, true, 65535},
                      RangeCase{"65536", 0, 65535, false, 0}, RangeCase{"-1", 0, 65535, false, 0},
                      RangeCase{" 20 ", 0, 20, true, 20}, RangeCase{"21", 0, 20, false, 0},
                      RangeCase{"2", 0, 2, true, 2}, RangeCase{"3", 0, 2, false, 0},
                      RangeCase{"", 0, 20, false, 0}, RangeCase{"1x", 0, 20, false, 0},
                      RangeCase{"99999999999999", 0, 20, false, 0}));

struct RefuseCase {
    const char* name;
    ComTransport transport;
    const char16_t* tcpPort;
    const char16_t* ecatSlave;
    const char16_t* lineNo;
    const char16_t* mnetSlave;
    const char16_t* expectedMessage;
};

class ComRefuseTest : public ::testing::TestWithParam<RefuseCase> {};

// An enabled edit out of range keeps the dialog open: nothing is written.
TEST_P(ComRefuseTest, OutOfRangeKeepsDialogOpen) {
    const RefuseCase& c = GetParam();
    const ComSetting stored = StoredRecord();
    ComForm form = LoadComForm(stored);
    form.transport = c.transport;
    form.tcpAutoSearch = false;
    form.ecatCheckSlave = true;
    form.mnetCheckSlave = true;
    form.tcpPort = c.tcpPort;
    form.ecatSlaveCount = c.ecatSlave;
    form.mnetLineNo = c.lineNo;
    form.mnetSlaveCount = c.mnetSlave;
    const ComOkCheck check = CheckComForm(form, EnablingFor(form, true, true), stored);
    EXPECT_EQ(check.action, ComOkAction::Refuse);
    EXPECT_EQ(check.message, c.expectedMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ComRefuseTest,
    ::testing::Values(RefuseCase{"tcpPort", T::Tcp, u"70000", u"0", u"0", u"0",
                                 u"Please enter an integer between 0 and 65535."},
                      RefuseCase{"ecatSlaves", T::EtherCat, u"1", u"21", u"0", u"0",
                                 u"Please enter an integer between 0 and 20."},
                      RefuseCase{"lineNo", T::Motionnet, u"1", u"0", u"3", u"0",
                                 u"Please enter an integer between 0 and 2."},
                      RefuseCase{"mnetSlaves", T::Motionnet, u"1", u"0", u"1", u"-1",
                                 u"Please enter an integer between 0 and 20."}),
    [](const ::testing::TestParamInfo<RefuseCase>& info) { return info.param.name; });

// A disabled edit cannot have been changed: a hand-edited out-of-range value there neither
// blocks OK nor is replaced.
TEST(ComFormTest, DisabledEditKeepsStoredValue) {
    // The Serial transport leaves the TCP port edit disabled, so the out-of-range 70000 is neither
    // checked nor rewritten, and the record stays byte-identical.
    ComSetting stored = StoredRecord();
    stored.TCP_PORT = 70000;
    stored.TYPE = 0;
    const ComForm form = LoadComForm(stored);
    const ComOkCheck check = CheckComForm(form, EnablingFor(form, true, true), stored);
    ASSERT_EQ(check.action, ComOkAction::Write);
    ComSetting out = stored;
    ApplyComForm(form, check.numbers, out);
    EXPECT_EQ(std::memcmp(&out, &stored, sizeof out), 0);
}

// portItem -1 is combo text that matches no item; OK then yields Ignore, which writes nothing and,
// as the dialog test shows, shows no message.
TEST(ComFormTest, TypedPortTextWritesNothing) {
    const ComSetting stored = StoredRecord();
    ComForm form = LoadComForm(stored);
    form.portItem = -1;
    EXPECT_EQ(CheckComForm(form, EnablingFor(form, true, true), stored).action,
              ComOkAction::Ignore);
}

// A name of exactly kMaxDeviceNameLength characters is written; one character more is refused
// rather than cut, with a message that contains "259".
TEST(ComFormTest, LongDeviceNameIsRefusedNotCut) {
    const ComSetting stored = StoredRecord();
    ComForm form = LoadComForm(stored);
    form.transport = ComTransport::EtherCat;
    form.ecatAutoSearch = false;
    form.ecatDeviceName = std::u16string(kMaxDeviceNameLength, u'n');
    EXPECT_EQ(CheckComForm(form, EnablingFor(form, true, true), stored).action, ComOkAction::Write);
    form.ecatDeviceName.push_back(u'n');
    const ComOkCheck check = CheckComForm(form, EnablingFor(form, true, true), stored);
    EXPECT_EQ(check.action, ComOkAction::Refuse);
    EXPECT_NE(check.message.find(u"259"), std::u16string::npos);
}

// OK writes exactly the fields the dialog owns; everything else keeps its bytes.
TEST(ComFormTest, OkWritesOnlyOwnedFields) {
    // The expected record changes only the owned fields the form altered; the TCP port, EtherCAT
    // slave count and device name keep their stored values because the form loaded them unchanged,
    // and Motionnet is written as TYPE 3.
    const ComSetting stored = StoredRecord();
    ComForm form = LoadComForm(stored);
    form.transport = ComTransport::Motionnet;
    form.portItem = 5;
    form.tcpAutoSearch = true;
    form.ecatAutoSearch = false;
    form.ecatCheckSlave = false;
    form.ecatSafeMode = true;
    form.mnetCheckSlave = true;
    form.tcpIp = 0x7F000002;
    form.mnetLineNo = u"1";
    form.mnetSlaveCount = u"12";
    const ComOkCheck check = CheckComForm(form, EnablingFor(form, true, true), stored);
    ASSERT_EQ(check.action, ComOkAction::Write);
    ComSetting out = stored;
    ApplyComForm(form, check.numbers, out);

    ComSetting expected = stored;
    expected.TYPE = 3;
    expected.PORT = 5;
    expected.TCP_AUTO_SEARCH = 1;
    expected.ECAT_AUTO_SEARCH = 0;
    expected.ECAT_CHECK_SLAVE = 0;
    expected.ECAT_SAFE_MODE = 1;
    expected.MNET_CHECK_SLAVE = 1;
    expected.TCP_IP = 0x7F000002;
    expected.MNET_LINE_NO = 1;
    expected.MNET_SLAVE_CNT = 12;
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
}

// The stored name "enp0s31f6" is nine characters, so after writing "lo" index 3 would still hold
// '0' unless the old text past the new terminator is cleared.
TEST(ComFormTest, ShorterDeviceNameLeavesNoTrailingText) {
    ComSetting stored = StoredRecord();
    std::u16string longName = u"enp0s31f6";
    std::copy(longName.begin(), longName.end(), stored.ECAT_DEVICE_NAME);
    ComForm form = LoadComForm(stored);
    form.transport = ComTransport::EtherCat;
    form.ecatAutoSearch = false;
    form.ecatDeviceName = u"lo";
    const ComOkCheck check = CheckComForm(form, EnablingFor(form, true, true), stored);
    ComSetting out = stored;
    ApplyComForm(form, check.numbers, out);
    EXPECT_EQ(std::u16string(out.ECAT_DEVICE_NAME), u"lo");
    EXPECT_EQ(out.ECAT_DEVICE_NAME[3], u'\0');
}

TEST(ComFormTest, Ipv4TextRoundTrip) {
    EXPECT_EQ(FormatIpv4(0xC0A8000A), u"192.168.0.10");
    EXPECT_EQ(FormatIpv4(0x7F000001), u"127.0.0.1");
    EXPECT_EQ(ParseIpv4(u"192.168.0.10"), std::optional<std::uint32_t>(0xC0A8000A));
    EXPECT_EQ(ParseIpv4(u"255.255.255.255"), std::optional<std::uint32_t>(0xFFFFFFFF));
    for (const char16_t* bad : {u"", u"1.2.3", u"1.2.3.4.5", u"256.0.0.1", u"1..2.3", u"a.b.c.d",
                                u"1.2.3.-4", u"1. 2.3.4"}) {
        // Only the first character of the bad text is printed, narrowed from char16_t to char.
        EXPECT_FALSE(ParseIpv4(bad).has_value()) << std::string(bad, bad + 1);
    }
}

// The three version characters are joined as "61A" and the port is shown in decimal.
TEST(ComFormTest, IpSearchRowTexts) {
    IpSearchResult result;
    result.address = 0x7F000002;
    result.board.valid = 1;
    result.board.version[0] = '6';
    result.board.version[1] = '1';
    result.board.version[2] = 'A';
    result.tcpPort = 60177;
    const IpSearchRowTexts row = IpSearchRow(result);
    EXPECT_EQ(row.address, u"127.0.0.2");
    EXPECT_EQ(row.tcpPort, u"60177");
    EXPECT_EQ(row.version, u"61A");
}

// Scripted AdapterSource that records each first flag and counts FreeAdapter calls; first=1
// restarts at entry 0, the list ends by returning 0 unless endless is set, in which case entry 0
// repeats without end.
class ScriptedAdapters : public AdapterSource {
  public:
    explicit ScriptedAdapters(std::vector<AdapterEntry> list, bool endless = false)
        : list_(std::move(list)), endless_(endless) {}
    int GetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                   int descriptionChars) override {
        firstFlags.push_back(first);
        if (first)
            next_ = 0;
        if (!endless_ && next_ >= list_.size())
            return 0;
        const AdapterEntry& e = list_[endless_ ? 0 : next_];
        ++next_;
        auto put = [](const std::u16string& text, char16_t* out, int chars) {
            // chars - 1 leaves room for the terminator, so a long text is cut and still ends in a
            // null; chars must be at least 1.
            const size_t n = std::min(text.size(), static_cast<size_t>(chars - 1));
            std::copy_n(text.data(), n, out);
            out[n] = u'\0';
        };
        put(e.name, name, nameChars);
        put(e.description, description, descriptionChars);
        return 1;
    }
    void FreeAdapter() override { ++frees; }
    std::vector<int> firstFlags;
    int frees = 0;

  private:
    std::vector<AdapterEntry> list_;
    bool endless_;
    size_t next_ = 0;
};

// Two adapters take three calls, first=1 and then first=0 until 0 is returned, followed by one
// FreeAdapter.
TEST(ComFormTest, AdapterListingCallsFirstThenNextThenFrees) {
    ScriptedAdapters source({{u"eth0", u"Onboard"}, {u"eth1", u"PCIe"}});
    const std::vector<AdapterEntry> list = ListAdapters(source);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, u"eth0");
    EXPECT_EQ(list[1].description, u"PCIe");
    EXPECT_EQ(source.firstFlags, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(source.frees, 1);
}

// An empty list still takes one call and one FreeAdapter.
TEST(ComFormTest, EmptyAdapterListingStillFrees) {
    ScriptedAdapters source({});
    EXPECT_TRUE(ListAdapters(source).empty());
    EXPECT_EQ(source.firstFlags, (std::vector<int>{1}));
    EXPECT_EQ(source.frees, 1);
}

// A source that never ends is cut off at kMaxAdapters entries and still freed once.
TEST(ComFormTest, EndlessAdapterListingIsBounded) {
    ScriptedAdapters source({{u"eth0", u"loop"}}, true);
    EXPECT_EQ(ListAdapters(source).size(), static_cast<size_t>(kMaxAdapters));
    EXPECT_EQ(source.frees, 1);
}

}  // namespace
}  // namespace dialogs
