// engine/jni: access to the JVM of the process. It finds classes and static methods, converts
// strings both ways (real UTF-8 on the native side, UTF-16 in Java, so that characters outside
// the BMP and NUL survive), and cleans up local references and pending exceptions.
// JavaVirtualMachine starts the embedded JVM on the desktop. Depends on jni.h and the JVM's
// library, engine/text (the UTF-8/UTF-16 conversions) and engine/base (diagnostics).
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace engine {

// One looked-up static method. `classID` is a local reference owned by the holder; release it
// with JniHelper::releaseMethodInfo when done (before returning to a loop that runs for long).
struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
};

// Owns one local reference and deletes it when it goes out of scope.
template <typename T>
class JniLocalRef {
public:
    JniLocalRef(JNIEnv* env, T object) : m_env(env), m_object(object) {}
    ~JniLocalRef() {
        if (m_env && m_object) {
            m_env->DeleteLocalRef(m_object);
        }
    }
    JniLocalRef(const JniLocalRef&) = delete;
    JniLocalRef& operator=(const JniLocalRef&) = delete;

    T get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    JNIEnv* m_env;
    T m_object;
};

class JniHelper {
public:
    // The JVM that the process runs; null until one is set (by JavaVirtualMachine::start).
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();

    // The calling thread's environment, attaching the thread to the JVM when it is not yet
    // (a thread attached here stays attached until it ends). Null when there is no JVM.
    static JNIEnv* getEnv();

    // Finds the class (slash-separated name, "org/kestro/plugin/KRCrypto") and its static
    // method of the given JNI signature. Returns false when the JVM, the class or the method is
    // missing; the Java exception of the failed lookup is cleared, nothing is printed, and no
    // reference is left behind.
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);
    static void releaseMethodInfo(JniMethodInfo& info);

    // A Java string as UTF-8 ("" for null). Unpaired surrogates become U+FFFD. Does not delete
    // the reference.
    static std::string jstring2string(JNIEnv* env, jstring text);
    // A new local Java string from UTF-8 text; bytes that are not UTF-8 become U+FFFD. Null only
    // when the JVM is out of memory. The caller deletes the local reference.
    static jstring newString(JNIEnv* env, std::string_view utf8);

    // When a Java exception is pending, prints it (with its stack) on standard error, clears it
    // and returns true: a pending exception would make every later JNI call undefined.
    static bool clearPendingException(JNIEnv* env);
};

}  // namespace engine
