/*
 * Receives the Java activity's native calls and passes them to the C++ side. Store answers are
 * converted to C strings and handed to KRPurchase, while advertising and offer-wall events run the
 * matching function in the shared Handlers object. registerNatives binds the Java methods to these
 * functions through one table, which has to happen before Java calls any of them. The activity
 * object is kept from the first setActivity that brings one, and later calls report that same
 * object.
 */
#include "platform/KRActivityNatives.h"

#include "engine/jni/JniHelper.h"
#include "engine/scene/Director.h"
#include "engine/storage/KeyValueStore.h"
#include "platform/KRPurchase.h"

#include <string>

using engine::JniHelper;

namespace {

// Holds a global reference, because the local one passed to a native method ends when that method
// returns. Nothing here deletes it.
jobject g_activity = nullptr;

void run(const std::function<void()>& handler) {
    if (handler) {
        // The copy keeps the function alive if it replaces or empties its own slot in handlers()
        // while running; calling the slot directly would destroy the function in the middle of its
        // call.
        std::function<void()> call = handler;
        call();
    }
}

void JNICALL requestProductsSuccess(JNIEnv* env, jclass, jint code, jstring list) {
    if (list) {
        // The converted string is a temporary that lives until the end of this statement, so the
        // pointer is valid only during the KRPurchase call. The same holds for the other store
        // answers.
        KRPurchase::onRequestProductsSuccess(code, JniHelper::jstring2string(env, list).c_str());
    }
}

void JNICALL requestProductsFailed(JNIEnv* env, jclass, jint code, jstring message) {
    if (message) {
        KRPurchase::onRequestProductsFailed(code, JniHelper::jstring2string(env, message).c_str());
    }
}

void JNICALL requestPurchaseSuccess(JNIEnv* env, jclass, jint code, jstring first, jstring second) {
    if (first && second) {
        KRPurchase::onRequestPurchaseSuccess(code, JniHelper::jstring2string(env, first).c_str(),
                                             JniHelper::jstring2string(env, second).c_str());
    }
}

void JNICALL requestPurchaseFailed(JNIEnv* env, jclass, jint code, jstring message) {
    if (message) {
        KRPurchase::onRequestPurchaseFailed(code, JniHelper::jstring2string(env, message).c_str());
    }
}

void JNICALL requestRetryTransactionWithLaunchSuccess(JNIEnv* env, jclass, jint code, jstring list,
                                                      jstring ignored) {
    // Despite its name, the third argument is passed on, and a null there drops the whole answer.
    if (list && ignored) {
        KRPurchase::onRetryTransactionSuccess(code, JniHelper::jstring2string(env, list).c_str(),
                                              JniHelper::jstring2string(env, ignored).c_str());
    }
}

void JNICALL requestRetryTransactionWithLaunchFailed(JNIEnv* env, jclass, jint code, jstring message) {
    if (message) {
        KRPurchase::onRetryTransactionFailed(code, JniHelper::jstring2string(env, message).c_str());
    }
}

void JNICALL requestRestoreTransactionSuccess(JNIEnv* env, jclass, jint code, jstring list) {
    if (list) {
        KRPurchase::onRestoreTransactionSuccess(code, JniHelper::jstring2string(env, list).c_str());
    }
}

void JNICALL requestRestoreTransactionFailed(JNIEnv* env, jclass, jint code, jstring message) {
    if (message) {
        KRPurchase::onRestoreTransactionFailed(code, JniHelper::jstring2string(env, message).c_str());
    }
}

void JNICALL interstitialSuccess(JNIEnv*, jclass) {
    run(KRActivityNatives::handlers().interstitialSuccess);
}

void JNICALL interstitialFailed(JNIEnv*, jclass) {
    run(KRActivityNatives::handlers().interstitialFailed);
}

void JNICALL rewardVideoSuccess(JNIEnv*, jclass) {
    run(KRActivityNatives::handlers().rewardVideoSuccess);
}

void JNICALL rewardVideoFailed(JNIEnv*, jclass) {
    run(KRActivityNatives::handlers().rewardVideoFailed);
}

void JNICALL requestPointBalanceComplete(JNIEnv*, jclass, jint points) {
    engine::KeyValueStore* store = engine::KeyValueStore::getInstance();
    // Points add up across answers, with a missing value counting as 0: a stored 30 and an answer
    // of 20 leave 50. The sum is written before the handler runs, so the handler can read the new
    // total.
    store->setIntegerForKey("FYBER_DELTA_POINT", store->getIntegerForKey("FYBER_DELTA_POINT", 0) + points);
    run(KRActivityNatives::handlers().pointBalanceComplete);
}

void JNICALL dissmissOfferWall(JNIEnv*, jclass) {
    run(KRActivityNatives::handlers().dismissOfferWall);
}

void JNICALL willBeginAdViewActionNotification(JNIEnv*, jclass) {
    // With the frame loop stopped, the matching finish call can arrive only if the platform queue
    // is still drained from outside that loop.
    engine::Director::getInstance()->stopAnimation();
    run(KRActivityNatives::handlers().adViewActionBegin);
}

void JNICALL didFinishAdViewActionNotification(JNIEnv*, jclass) {
    // The frame loop is started again before the handler runs, so the handler finds the engine
    // already resumed.
    engine::Director::getInstance()->startAnimation();
    run(KRActivityNatives::handlers().adViewActionFinish);
}

void JNICALL setActivity(JNIEnv* env, jclass, jobject activity) {
    // Only the first non-null activity is kept. If A arrives and then B, or null, the handler is
    // called again with A.
    if (!g_activity && activity) {
        g_activity = env->NewGlobalRef(activity);
    }
    const std::function<void(jobject)>& handler = KRActivityNatives::handlers().activity;
    if (handler && g_activity) {
        // Copied before the call for the same reason as in run, which cannot be used here because
        // this handler takes an argument.
        std::function<void(jobject)> call = handler;
        call(g_activity);
    }
}

// The function's own name becomes the Java method name, so renaming one of these functions without
// its Java counterpart breaks the binding. The casts are there because JNINativeMethod has
// non-const char pointers and an untyped function pointer.
#define KR_NATIVE(name, signature) \
    { const_cast<char*>(#name), const_cast<char*>(signature), reinterpret_cast<void*>(&name) }

// Each signature must match the C++ parameters after the environment and the class:
// "(ILjava/lang/String;)V" stands for a jint and a jstring with no result. The cast in the macro
// hides a mismatch from the compiler, so both sides have to be changed together.
const JNINativeMethod kNativeMethods[] = {
    KR_NATIVE(requestProductsSuccess, "(ILjava/lang/String;)V"),
    KR_NATIVE(requestProductsFailed, "(ILjava/lang/String;)V"),
    KR_NATIVE(requestPurchaseSuccess, "(ILjava/lang/String;Ljava/lang/String;)V"),
    KR_NATIVE(requestPurchaseFailed, "(ILjava/lang/String;)V"),
    KR_NATIVE(requestRetryTransactionWithLaunchSuccess, "(ILjava/lang/String;Ljava/lang/String;)V"),
    KR_NATIVE(requestRetryTransactionWithLaunchFailed, "(ILjava/lang/String;)V"),
    KR_NATIVE(requestRestoreTransactionSuccess, "(ILjava/lang/String;)V"),
    KR_NATIVE(requestRestoreTransactionFailed, "(ILjava/lang/String;)V"),
    KR_NATIVE(interstitialSuccess, "()V"),
    KR_NATIVE(interstitialFailed, "()V"),
    KR_NATIVE(rewardVideoSuccess, "()V"),
    KR_NATIVE(rewardVideoFailed, "()V"),
    KR_NATIVE(requestPointBalanceComplete, "(I)V"),
    KR_NATIVE(dissmissOfferWall, "()V"),
    KR_NATIVE(willBeginAdViewActionNotification, "()V"),
    KR_NATIVE(didFinishAdViewActionNotification, "()V"),
    KR_NATIVE(setActivity, "(Ljava/lang/Object;)V"),
};

#undef KR_NATIVE

}  // namespace

bool KRActivityNatives::registerNatives(const char* activityClass) {
    JNIEnv* env = JniHelper::getEnv();
    if (!env) {
        return false;
    }
    engine::JniLocalRef<jclass> classID(env, env->FindClass(activityClass));
    if (!classID) {
        // A failed FindClass leaves a Java exception pending, which must be cleared before other
        // JNI calls are made.
        env->ExceptionClear();
        return false;
    }
    jint count = static_cast<jint>(sizeof(kNativeMethods) / sizeof(kNativeMethods[0]));
    // One entry without a matching native method in the class makes the whole registration fail,
    // with a NoSuchMethodError pending.
    if (env->RegisterNatives(classID.get(), kNativeMethods, count) != JNI_OK) {
        env->ExceptionClear();
        return false;
    }
    return true;
}

KRActivityNatives::Handlers& KRActivityNatives::handlers() {
    // Built on first use, so handlers can be installed before the JVM is running or the natives
    // are registered.
    static Handlers instance;
    return instance;
}

jobject KRActivityNatives::getActivity() {
    // The caller gets the shared global reference itself and must not delete it.
    return g_activity;
}
