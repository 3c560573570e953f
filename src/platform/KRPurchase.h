#pragma once

#include <functional>

// The store plug-in. Each store request keeps its callbacks in a slot of its own; a new
// request replaces the slot's earlier callback, and an answer whose slot is empty is ignored.
// The answers arrive through the activity's native entry points (KRActivityNatives), which call
// the on... functions below. Strings given to callbacks are valid only during the call.
// Main thread only.
class KRPurchase {
public:
    // (code, message or list)
    using Callback = std::function<void(int, const char*)>;
    // (code, first, second)
    using Callback2 = std::function<void(int, const char*, const char*)>;

    static void resetRequestProduct();
    static void setRequestProduct(const char* productId);
    // Asks the store about the added ids: success(code, detail list as JSON array text).
    static void requestProducts(const Callback& success, const Callback& failure);
    // Starts the store's purchase flow: success(code, signature, purchase data) on the ordinary
    // build, success(code, receipt id, user id) on the Amazon build.
    static void purchase(const char* productId, const Callback2& success, const Callback& failure);
    // Finishes (consumes) a purchase: the purchase token, or the receipt id on Amazon.
    static void endPurchaseTransaction(const char* tokenOrReceipt);
    // Paid but unfinished purchases: success(code, JSON array text, ignored).
    static void retryTransactionWithLaunch(const Callback2& success, const Callback& failure);
    // Restores earlier purchases: success(code, JSON array text).
    static void restoreStart(const Callback& success, const Callback& failure);

    // Store answers, from the native entry points.
    static void onRequestProductsSuccess(int code, const char* list);
    static void onRequestProductsFailed(int code, const char* message);
    static void onRequestPurchaseSuccess(int code, const char* first, const char* second);
    static void onRequestPurchaseFailed(int code, const char* message);
    static void onRetryTransactionSuccess(int code, const char* list, const char* ignored);
    static void onRetryTransactionFailed(int code, const char* message);
    static void onRestoreTransactionSuccess(int code, const char* list);
    static void onRestoreTransactionFailed(int code, const char* message);
};
