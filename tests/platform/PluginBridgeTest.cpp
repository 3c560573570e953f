/*
 * Drives the bridge between C++ and the Java plug-ins in both directions. Wrapper calls go through
 * JNI into the plug-in jar and come back as return values or as records in the writable folder,
 * while callNative enters the activity's native methods, which lead to the C++ callbacks. Some
 * answers arrive later through the platform queue, so those tests pump it before they check.
 * Failures on the Java side have to end as an empty result with no exception pending, because a
 * pending one would spoil the next JNI call. The fixture's fresh folder and reloaded store let
 * tests count on starting without records or identifiers.
 */
#include "ActivityNatives.h"
#include "PlatformFixture.h"

#include "engine/base/Config.h"
#include "engine/jni/JniHelper.h"
#include "platform/KRActivityNatives.h"
#include "platform/KRAdManager.h"
#include "platform/KRCrypto.h"
#include "platform/KRDeviceInfo.h"
#include "platform/KRJniBridge.h"
#include "platform/KRPurchase.h"
#include "platform/KRPushNotification.h"
#include "platform/KRWebUtil.h"

#include "tests/support/Digest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using engine::JniHelper;
using engine::JniLocalRef;
using engine::JniMethodInfo;

namespace {

class PluginBridgeTest : public PlatformFixture {};

std::string hexToBase64(const std::string& hex) {
    std::string bytes;
    // Two hex digits make one byte: "b617" gives 0xb6 and 0x17. An odd digit at the end is
    // ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return kestro_test::base64(bytes);
}

// One of the activity's native methods, called the way the Java side calls it.
void callNative(const char* method, const char* signature, int code, std::vector<const char*> strings) {
    // The number of strings selects the call: one string goes out alone after the code, otherwise
    // the first two are passed. The list must therefore match the signature.
    kestro_test::callActivityNative(method, signature, code, std::move(strings));
}

}  // namespace

// Every method of the plug-in table, looked up with its exact JNI signature.
TEST_F(PluginBridgeTest, EveryPluginMethodExistsWithItsSignature) {
    struct Entry {
        const char* className;
        const char* method;
        const char* signature;
    };
    // In these descriptors the types in parentheses are the arguments and the last one is the
    // result: "(Ljava/lang/String;II)V" takes a string and two ints and returns nothing. A lookup
    // succeeds only if the whole descriptor matches, so a changed Java parameter or return type
    // fails here.
    const Entry entries[] = {
        {"KRDeviceInfo", "getUUID", "()Ljava/lang/String;"},
        {"KRDeviceInfo", "getGUID", "()Ljava/lang/String;"},
        {"KRDeviceInfo", "getDeviceName", "()Ljava/lang/String;"},
        {"KRDeviceInfo", "getAppVersion", "()Ljava/lang/String;"},
        {"KRDeviceInfo", "getCountryCode", "()Ljava/lang/String;"},
        {"KRDeviceInfo", "getOSVersion", "()Ljava/lang/String;"},
        {"KRDeviceInfo", "getPackageName", "()Ljava/lang/String;"},
        {"KRDeviceInfo", "getPlatform", "()Ljava/lang/String;"},
        {"KRCrypto", "hmac_sha1_base64", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"},
        {"KRWebUtil", "openUrl", "(Ljava/lang/String;)V"},
        {"KRPushNotification", "show", "(Ljava/lang/String;II)V"},
        {"KRPushNotification", "cancel", "(I)V"},
        {"KRPurchase", "ClearSkuList", "()V"},
        {"KRPurchase", "AddSku", "(Ljava/lang/String;)V"},
        {"KRPurchase", "RequestSkuList", "()V"},
        {"KRPurchase", "purchase", "(Ljava/lang/String;)V"},
        {"KRPurchase", "endTransaction", "(Ljava/lang/String;)V"},
        {"KRPurchase", "retryTransaction", "()V"},
        {"KRPurchase", "restoreTransaction", "()V"},
        {"KRAdManager", "loadInterstitialAd", "()V"},
        {"KRAdManager", "requestVideo", "()V"},
        {"KRAdManager", "getRemoteConfig", "(Ljava/lang/String;)D"},
    };
    for (const Entry& entry : entries) {
        JniMethodInfo info;
        std::string className = std::string(KR_PLUGIN_PACKAGE) + entry.className;
        // EXPECT rather than ASSERT, so one run reports every entry that does not match. The
        // release below also runs after a failed lookup.
        EXPECT_TRUE(JniHelper::getStaticMethodInfo(info, className.c_str(), entry.method, entry.signature))
            << entry.className << "." << entry.method;
        JniHelper::releaseMethodInfo(info);
    }
}

TEST_F(PluginBridgeTest, DeviceInformationComesFromTheSystemAndTheSettings) {
    const engine::Config& config = engine::Config::getInstance();
    EXPECT_EQ(KRDeviceInfo::getAppVersion(), config.get("KESTRO_APP_VERSION"));
    EXPECT_EQ(KRDeviceInfo::getPackageName(), config.get("KESTRO_PACKAGE_NAME"));
    EXPECT_EQ(KRDeviceInfo::getPlatform(), "1");
    // The new value shows on the very next call, so the platform code is not cached on the way.
    // SetUp puts it back to "1" for the following test.
    DesktopPlatform::setSetting("KESTRO_PLATFORM_CODE", "3");
    EXPECT_EQ(KRDeviceInfo::getPlatform(), "3");
    EXPECT_FALSE(KRDeviceInfo::getDeviceName().empty());
    EXPECT_NE(KRDeviceInfo::getOSVersion().find("Linux"), std::string::npos);
    // The country code is the locale's, which may be empty on a machine without one.
    EXPECT_LE(KRDeviceInfo::getCountryCode().size(), 3u);
    // The text form of a UUID has 32 hex digits and 4 hyphens.
    EXPECT_EQ(KRDeviceInfo::getUUID().size(), 36u);
    EXPECT_EQ(KRDeviceInfo::getGUID().size(), 36u);
    EXPECT_NE(KRDeviceInfo::getUUID(), KRDeviceInfo::getGUID());
}

TEST_F(PluginBridgeTest, IdentifiersAreAskedOnceThenReadFromTheStore) {
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
    // Precondition: with an identifier already stored, the first call would read that one and the
    // plug-in would never be asked.
    ASSERT_FALSE(store->hasKey("uuid"));
    std::string fromPlugin = KRDeviceInfo::getUUID();
    ASSERT_FALSE(fromPlugin.empty());
    // The first call also stores the plug-in's answer under the key that later calls read.
    EXPECT_EQ(store->getStringForKey("uuid"), fromPlugin);

    // A stored value wins over the plug-in: the second call does not ask again.
    store->setStringForKey("uuid", "stored-device-id");
    EXPECT_EQ(KRDeviceInfo::getUUID(), "stored-device-id");
    // An empty stored value is asked again.
    store->setStringForKey("uuid", "");
    // Asked again, the plug-in gives the same identifier as before, so losing the stored value
    // does not change the device's identity here.
    EXPECT_EQ(KRDeviceInfo::getUUID(), fromPlugin);

    // Stored before the first getGUID call of this test, so the value has to come from the store.
    store->setStringForKey("guid", "stored-guid");
    EXPECT_EQ(KRDeviceInfo::getGUID(), "stored-guid");
}

// RFC 2202 vectors whose key and data are text (the plug-in takes Java strings), plus UTF-8
// text checked against OpenSSL.
TEST_F(PluginBridgeTest, CryptoGivesTheHmacSha1OfRfc2202) {
    struct Vector {
        std::string key;
        std::string data;
        std::string digestHex;
    };
    // Keys made of 0x0b or 0x0c bytes still work as text: below 0x80 each byte is one character,
    // which UTF-8 turns back into the same byte.
    const Vector vectors[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
    };
    for (const Vector& vector : vectors) {
        // The RFC prints its digests in hex while the plug-in answers in Base64, so the expected
        // value is converted first.
        EXPECT_EQ(KRCrypto::hmac_sha1_base64(vector.key, vector.data), hexToBase64(vector.digestHex))
            << vector.data;
    }
    const std::string key = "secret&token\xe2\x9c\x93";
    // The emoji lies outside the basic plane and is a surrogate pair in Java. JNI's modified UTF-8
    // would write it as six bytes instead of four, and the digest would then differ.
    const std::string data = "POST&http%3A%2F%2Fhost%2Fauth&\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80";
    EXPECT_EQ(KRCrypto::hmac_sha1_base64(key, data), kestro_test::hmacSha1Base64(key, data));
    // HMAC allows an empty key and pads it with zero bytes, but Java's SecretKeySpec refuses an
    // empty array, so this input has a check of its own.
    EXPECT_EQ(KRCrypto::hmac_sha1_base64("", "data"), kestro_test::hmacSha1Base64("", "data"));
}

TEST_F(PluginBridgeTest, MissingClassesAndMethodsAreSilent) {
    EXPECT_EQ(executeMethodReturnString("org/kestro/plugin/KRNoSuchPlugin", "getUUID"), "");
    EXPECT_EQ(executeMethodReturnString(KR_PLUGIN_PACKAGE "KRDeviceInfo", "noSuchMethod"), "");
    // A method of another signature does not match.
    EXPECT_EQ(executeMethodReturnString(KR_PLUGIN_PACKAGE "KRPurchase", "ClearSkuList"), "");
    executeVoidMethod("org/kestro/plugin/KRNoSuchPlugin", "run");
    // The method exists but returns a String; the return type is part of the signature, so a
    // lookup for a void method does not find it.
    executeVoidMethod(KR_PLUGIN_PACKAGE "KRDeviceInfo", "getUUID");
    executeVoidMethodWithString("no/such/Class", "openUrl", "x");
    // The JVM is still usable afterwards: no exception was left pending.
    JNIEnv* env = JniHelper::getEnv();
    ASSERT_NE(env, nullptr);
    // A failed class or method lookup leaves a Java error pending in JNI, and most JNI functions
    // must not be called until it is cleared.
    EXPECT_FALSE(env->ExceptionCheck());
    // A real call with a known answer shows that the bridge still works, beyond the flag being
    // clear.
    EXPECT_EQ(KRDeviceInfo::getPackageName(), engine::Config::getInstance().get("KESTRO_PACKAGE_NAME"));
}

TEST_F(PluginBridgeTest, StringsCrossTheBoundaryAsUtf8) {
    JNIEnv* env = JniHelper::getEnv();
    ASSERT_NE(env, nullptr);
    // The last two samples are the ones where JNI's modified UTF-8 departs from the standard: an
    // emoji becomes two surrogates and a NUL becomes two bytes. The length 10 counts the NUL,
    // which would otherwise end the literal after "nul".
    const std::string samples[] = {"", "plain", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                                   "emoji \xf0\x9f\x98\x80", std::string("nul\0inside", 10)};
    for (const std::string& sample : samples) {
        // The wrapper drops the local reference at the end of each round.
        JniLocalRef<jstring> text(env, JniHelper::newString(env, sample));
        EXPECT_EQ(JniHelper::jstring2string(env, text.get()), sample);
    }
    // Bytes that are not UTF-8 arrive as replacement characters, never as a crash.
    JniLocalRef<jstring> broken(env, JniHelper::newString(env, "a\xff\xc3"));
    // 0xff can never start a sequence and 0xc3 lacks its second byte, so each becomes U+FFFD,
    // written as EF BF BD.
    EXPECT_EQ(JniHelper::jstring2string(env, broken.get()), "a\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(JniHelper::jstring2string(env, nullptr), "");
}

TEST_F(PluginBridgeTest, OpenedPagesAndNotificationsAreRecorded) {
    KRWebUtil::openUrl("https://example.invalid/page?a=1&b=2");
    KRWebUtil::openUrl("file:///etc/passwd");
    // Read without pumping, so the record has to be on disk by the time openUrl returns. It holds
    // one address per line, in the order of the calls.
    EXPECT_EQ(readWritableFile("opened_urls.txt"),
              "https://example.invalid/page?a=1&b=2\nfile:///etc/passwd\n");

    KRPushNotification::show("Your ticket is ready", 9000, 1);
    // Tabs separate the fields of a record and a newline ends it, so both become spaces in the
    // text; otherwise this message would break the file's layout.
    KRPushNotification::show("Second\tline\nbreak", 60, 2);
    // Reuses id 1, so it takes the place of the first notification instead of adding a record.
    KRPushNotification::show("Replaced", 30, 1);
    std::string records = readWritableFile("notifications.txt");
    EXPECT_EQ(records.find("Your ticket is ready"), std::string::npos);
    EXPECT_NE(records.find("1\t30\t"), std::string::npos);
    EXPECT_NE(records.find("\tReplaced\n"), std::string::npos);
    EXPECT_NE(records.find("2\t60\t"), std::string::npos);
    EXPECT_NE(records.find("Second line break"), std::string::npos);
    KRPushNotification::cancel(2);
    // Cancelling an id that was never scheduled must leave the other records as they are.
    KRPushNotification::cancel(77);
    records = readWritableFile("notifications.txt");
    EXPECT_EQ(records.find("2\t60\t"), std::string::npos);
    EXPECT_NE(records.find("\tReplaced\n"), std::string::npos);
}

// A notification that falls due while the game runs goes to the desktop's notifier (here a
// script standing in for notify-send) and into the record of shown ones; a cancelled or
// replaced one never shows.
TEST_F(PluginBridgeTest, ANotificationShowsWhenItFallsDue) {
    const std::string script = m_dir.path() + "notifier.sh";
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before it is made executable and run. It appends its two arguments, title and text, as one
    // line of the log.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> \"" << m_dir.path()
                          << "notifier.log\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    DesktopPlatform::setSetting("KESTRO_DESKTOP_NOTIFIER", script);

    // The cancelled and the replaced notification get the same delay of one second as the one that
    // should show, so if either survived it would fall due at about the same time.
    KRPushNotification::show("cancelled before", 1, 3);
    KRPushNotification::cancel(3);
    KRPushNotification::show("replaced", 1, 1);
    KRPushNotification::show("A free story ticket is waiting", 1, 1);
    KRPushNotification::show("much later", 600, 2);
    // Waits for the newline, not just for the file, so that a half-written line is not taken for
    // the result.
    ASSERT_TRUE(pumpUntil([&] { return readWritableFile("notifier.log").find('\n') != std::string::npos; }));
    // Gives a notification that should have been dropped time to appear; the exact comparison
    // below would then fail.
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(readWritableFile("notifier.log"), "kestro|A free story ticket is waiting\n");
    const std::string shown = readWritableFile("notifications_shown.txt");
    EXPECT_EQ(shown.rfind("1\t", 0), 0u) << shown;
    EXPECT_NE(shown.find("\tA free story ticket is waiting\n"), std::string::npos);
    EXPECT_EQ(shown.find("replaced"), std::string::npos);
    EXPECT_EQ(shown.find("cancelled"), std::string::npos);
    // Shown ones leave the schedule; the later one stays on it.
    const std::string scheduled = readWritableFile("notifications.txt");
    // Lines are "id<TAB>delay<TAB>due ms<TAB>text": look at line starts only, since a due time may
    // end in "1" before its tab.
    const std::string lines = "\n" + scheduled;
    EXPECT_EQ(lines.find("\n1\t"), std::string::npos) << scheduled;
    EXPECT_NE(lines.find("\n2\t600\t"), std::string::npos) << scheduled;

    // Without a notifier program the record is all there is.
    DesktopPlatform::setSetting("KESTRO_DESKTOP_NOTIFIER", "");
    // A delay of 0 is due at once. The notifier's log must stay as it was, while the record of
    // shown ones grows.
    KRPushNotification::show("recorded only", 0, 4);
    ASSERT_TRUE(pumpUntil([&] {
        return readWritableFile("notifications_shown.txt").find("recorded only") != std::string::npos;
    }));
    EXPECT_EQ(readWritableFile("notifier.log"), "kestro|A free story ticket is waiting\n");
}

TEST_F(PluginBridgeTest, NullStringsMakeEntryPointsDoNothing) {
    int failures = 0;
    std::string lastMessage;
    // Makes the sandbox answer the purchase with a failure. That answer has to be waited for and
    // the counter reset, or it could arrive later and be counted among the direct calls below.
    DesktopPlatform::setSetting("KESTRO_SANDBOX_STORE_PURCHASE", "cancel");
    KRPurchase::purchase(
        "sku.none", [](int, const char*, const char*) {},
        [&](int, const char* message) {
            ++failures;
            lastMessage = message;
        });
    ASSERT_TRUE(pumpUntil([&] { return failures == 1; }));  // the sandbox's own answer
    failures = 0;
    callNative("requestPurchaseFailed", "(ILjava/lang/String;)V", 1, {nullptr});
    EXPECT_EQ(failures, 0);
    // The counterpart of the null call: the same entry point with a real string reaches the
    // callback, so the zero above was not caused by a missing callback. Both are checked without
    // pumping, as the callback runs within the call.
    callNative("requestPurchaseFailed", "(ILjava/lang/String;)V", 1, {"cancelled"});
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(lastMessage, "cancelled");

    int successes = 0;
    KRPurchase::retryTransactionWithLaunch([&](int, const char*, const char*) { ++successes; },
                                           [](int, const char*) {});
    // Lets an answer that the sandbox may send by itself go by before the counter is set back to
    // 0.
    pumpFor(std::chrono::milliseconds(50));
    successes = 0;
    // A null in either position is enough to drop the call. The last call shows that an empty
    // string is not treated as null and does count.
    callNative("requestRetryTransactionWithLaunchSuccess", "(ILjava/lang/String;Ljava/lang/String;)V", 0,
               {"[]", nullptr});
    callNative("requestRetryTransactionWithLaunchSuccess", "(ILjava/lang/String;Ljava/lang/String;)V", 0,
               {nullptr, ""});
    EXPECT_EQ(successes, 0);
    callNative("requestRetryTransactionWithLaunchSuccess", "(ILjava/lang/String;Ljava/lang/String;)V", 0,
               {"[]", ""});
    EXPECT_EQ(successes, 1);
}

TEST_F(PluginBridgeTest, PointBalanceAddsUpInTheStore) {
    int completions = 0;
    // The handler refers to a local variable, so it is replaced at the end of the test body;
    // TearDown runs only after that variable is gone.
    KRActivityNatives::handlers().pointBalanceComplete = [&] { ++completions; };
    for (int points : {5, 7}) {
        JniMethodInfo info;
        // Looked up by hand because this method takes just an int, while callNative passes at
        // least one string.
        ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, "org/kestro/desktop/KestroActivity",
                                                   "requestPointBalanceComplete", "(I)V"));
        info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(points));
        JniHelper::releaseMethodInfo(info);
    }
    // Each call adds to the stored value instead of overwriting it: 5 and then 7 make 12, starting
    // from a store without the key.
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getIntegerForKey("FYBER_DELTA_POINT"), 12);
    EXPECT_EQ(completions, 2);
    KRActivityNatives::handlers() = KRActivityNatives::Handlers();
}

TEST_F(PluginBridgeTest, TheActivityIsHandedOverOnce) {
    // The activity may be handed over some time after the start. The result of the wait is not
    // used, as the null check below reports a timeout.
    pumpUntil([] { return KRActivityNatives::getActivity() != nullptr; });
    jobject activity = KRActivityNatives::getActivity();
    ASSERT_NE(activity, nullptr);
    JNIEnv* env = JniHelper::getEnv();
    JniLocalRef<jclass> activityClass(env, env->FindClass("org/kestro/desktop/KestroActivity"));
    // JNI counts a null object as an instance of any class, so this check means something only
    // after the null check above.
    EXPECT_TRUE(env->IsInstanceOf(activity, activityClass.get()));
}

// An exception thrown in Java is printed and cleared, never left pending for the next call.
TEST_F(PluginBridgeTest, AJavaExceptionIsClearedAndCountsAsNoAnswer) {
    // System.loadLibrary takes a string and returns nothing, which fits this helper, and an
    // unknown library name makes it throw UnsatisfiedLinkError.
    executeVoidMethodWithString("java/lang/System", "loadLibrary", "no-such-kestro-library");
    JNIEnv* env = JniHelper::getEnv();
    ASSERT_NE(env, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(KRDeviceInfo::getPackageName(), engine::Config::getInstance().get("KESTRO_PACKAGE_NAME"));
}
