/*
 * Forwards store requests to static methods of the Java plug-in and routes the later answers back
 * to the callbacks kept for that kind of request. A request stores its callback pair first and
 * then calls Java; the matching on... function reads the pair again and calls through answer(). A
 * product query takes several calls in order: clear the list, add each id, then request, because
 * requestProducts itself passes no ids.
 */
#include "platform/KRPurchase.h"

#include "platform/KRJniBridge.h"

namespace {

const char* const kPluginClass = KR_PLUGIN_PACKAGE "KRPurchase";

// One success and failure pair for each kind of request, so a restore can be pending beside a
// purchase without either taking the other's answer.
struct Slots {
    KRPurchase::Callback productsSuccess;
    KRPurchase::Callback productsFailure;
    KRPurchase::Callback2 purchaseSuccess;
    KRPurchase::Callback purchaseFailure;
    KRPurchase::Callback2 retrySuccess;
    KRPurchase::Callback retryFailure;
    KRPurchase::Callback restoreSuccess;
    KRPurchase::Callback restoreFailure;
};

// Built on first use, so it does not depend on the initialization order of other static objects.
Slots& slots() {
    static Slots instance;
    return instance;
}

// Calls a copy of the slot's callback: the callback may start a new request of the same kind,
// which replaces the slot while the call is still running.
template <typename Function, typename... Args>
void answer(const Function& slot, Args... args) {
    // An empty std::function would throw std::bad_function_call if called.
    if (slot) {
        Function call = slot;
        call(args...);
    }
}

}  // namespace

void KRPurchase::resetRequestProduct() {
    executeVoidMethod(kPluginClass, "ClearSkuList");
}

void KRPurchase::setRequestProduct(const char* productId) {
    // A std::string must not be built from a null pointer, so a null id is sent as "".
    executeVoidMethodWithString(kPluginClass, "AddSku", productId ? productId : "");
}

void KRPurchase::requestProducts(const Callback& success, const Callback& failure) {
    // Both callbacks are stored before Java is called, so an answer that comes during the call
    // already finds them. They stay after an answer, with whatever they capture, until the next
    // request of this kind.
    slots().productsSuccess = success;
    slots().productsFailure = failure;
    executeVoidMethod(kPluginClass, "RequestSkuList");
}

void KRPurchase::purchase(const char* productId, const Callback2& success, const Callback& failure) {
    slots().purchaseSuccess = success;
    slots().purchaseFailure = failure;
    executeVoidMethodWithString(kPluginClass, "purchase", productId ? productId : "");
}

void KRPurchase::endPurchaseTransaction(const char* tokenOrReceipt) {
    executeVoidMethodWithString(kPluginClass, "endTransaction", tokenOrReceipt ? tokenOrReceipt : "");
}

void KRPurchase::retryTransactionWithLaunch(const Callback2& success, const Callback& failure) {
    slots().retrySuccess = success;
    slots().retryFailure = failure;
    executeVoidMethod(kPluginClass, "retryTransaction");
}

void KRPurchase::restoreStart(const Callback& success, const Callback& failure) {
    slots().restoreSuccess = success;
    slots().restoreFailure = failure;
    executeVoidMethod(kPluginClass, "restoreTransaction");
}

void KRPurchase::onRequestProductsSuccess(int code, const char* list) {
    answer(slots().productsSuccess, code, list);
}

void KRPurchase::onRequestProductsFailed(int code, const char* message) {
    answer(slots().productsFailure, code, message);
}

void KRPurchase::onRequestPurchaseSuccess(int code, const char* first, const char* second) {
    answer(slots().purchaseSuccess, code, first, second);
}

void KRPurchase::onRequestPurchaseFailed(int code, const char* message) {
    answer(slots().purchaseFailure, code, message);
}

void KRPurchase::onRetryTransactionSuccess(int code, const char* list, const char* ignored) {
    answer(slots().retrySuccess, code, list, ignored);
}

void KRPurchase::onRetryTransactionFailed(int code, const char* message) {
    answer(slots().retryFailure, code, message);
}

void KRPurchase::onRestoreTransactionSuccess(int code, const char* list) {
    answer(slots().restoreSuccess, code, list);
}

void KRPurchase::onRestoreTransactionFailed(int code, const char* message) {
    answer(slots().restoreFailure, code, message);
}
