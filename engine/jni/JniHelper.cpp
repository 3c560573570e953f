/*
 * Gives native code a JNI environment for the calling thread and builds method lookup and string
 * conversion on JNI. The JVM pointer is a single atomic, so a thread can call getEnv while another
 * sets it. A failed JNI lookup or allocation leaves a Java exception pending, so the helpers clear
 * it before they report failure.
 */
#include "engine/jni/JniHelper.h"

#include <atomic>

#include "engine/text/TextUtils.h"

namespace engine {

namespace {

std::atomic<JavaVM*> g_javaVM{nullptr};

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) {
    g_javaVM.store(vm);
}

JavaVM* JniHelper::getJavaVM() {
    return g_javaVM.load();
}

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = g_javaVM.load();
    if (!vm) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) {
        return env;
    }
    // Attaching is tried for a detached thread alone; an unsupported JNI version also ends in
    // null.
    if (state == JNI_EDETACHED &&
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        return env;
    }
    return nullptr;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature) {
    // Resetting the output first means a failed lookup leaves null fields, which releaseMethodInfo
    // accepts.
    info = JniMethodInfo();
    JNIEnv* env = getEnv();
    if (!env || !className || !methodName || !signature) {
        return false;
    }
    jclass classID = env->FindClass(className);
    if (!classID) {
        env->ExceptionClear();
        return false;
    }
    jmethodID methodID = env->GetStaticMethodID(classID, methodName, signature);
    if (!methodID) {
        env->ExceptionClear();
        // On an attached native thread no return to Java frees local references, so the class is
        // deleted by hand.
        env->DeleteLocalRef(classID);
        return false;
    }
    info.env = env;
    info.classID = classID;
    info.methodID = methodID;
    return true;
}

void JniHelper::releaseMethodInfo(JniMethodInfo& info) {
    if (info.env && info.classID) {
        info.env->DeleteLocalRef(info.classID);
    }
    info = JniMethodInfo();
}

std::string JniHelper::jstring2string(JNIEnv* env, jstring text) {
    if (!env || !text) {
        return "";
    }
    // The length counts UTF-16 units, so a character outside the BMP counts as 2. The copy below
    // needs it because the units need not end in a terminator.
    jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units) {
        env->ExceptionClear();
        return "";
    }
    // jchar and char16_t are both 16-bit UTF-16 units.
    std::u16string utf16(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(length));
    env->ReleaseStringChars(text, units);
    return utf16ToUtf8(utf16);
}

jstring JniHelper::newString(JNIEnv* env, std::string_view utf8) {
    if (!env) {
        return nullptr;
    }
    std::u16string units = utf8ToUtf16(std::string(utf8));
    jstring text =
        env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!text) {
        env->ExceptionClear();
    }
    return text;
}

bool JniHelper::clearPendingException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

}  // namespace engine
