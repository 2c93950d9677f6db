/*
 * Subclasses libsecret's SecretService so that a CallWatchdog hears when a keyring question starts
 * and ends. The overridden prompt methods notify the watchdog attached to the service object and
 * leave the prompting itself to the parent class.
 */
#include "programs/keychain-tool/question_watching_service.h"

namespace keychain_tool {
namespace {

constexpr const char* kWatchdogKey = "keychain-tool-watchdog";

struct QuestionWatchingService {
  SecretService parent;
};
struct QuestionWatchingServiceClass {
  SecretServiceClass parent_class;
};

SecretServiceClass* parentClass = nullptr;

// Null when no watchdog was attached to this service; asked and answered then do nothing.
CallWatchdog* watchdogOf(SecretService* service) {
  return static_cast<CallWatchdog*>(g_object_get_data(G_OBJECT(service), kWatchdogKey));
}

void asked(SecretService* service) {
  if (CallWatchdog* watchdog = watchdogOf(service)) watchdog->questionAsked();
}

void answered(SecretService* service) {
  if (CallWatchdog* watchdog = watchdogOf(service)) watchdog->questionAnswered();
}

GVariant* promptSync(SecretService* self, SecretPrompt* prompt, GCancellable* cancellable,
                     const GVariantType* returnType, GError** error) {
  asked(self);
  GVariant* result = parentClass->prompt_sync(self, prompt, cancellable, returnType, error);
  // Reached on failure too, since a failed prompt returns here with error set rather than
  // throwing.
  answered(self);
  return result;
}

// Returns while the question may still be open, so its end is reported from promptFinish, which
// the callback has to call.
void promptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType,
                 GCancellable* cancellable, GAsyncReadyCallback callback, gpointer userData) {
  asked(self);
  parentClass->prompt_async(self, prompt, returnType, cancellable, callback, userData);
}

GVariant* promptFinish(SecretService* self, GAsyncResult* result, GError** error) {
  answered(self);
  return parentClass->prompt_finish(self, result, error);
}

void classInit(gpointer klass, gpointer) {
  // The overrides forward to the methods saved here; calling through klass instead would lead back
  // into them.
  parentClass = static_cast<SecretServiceClass*>(g_type_class_peek_parent(klass));
  auto* service = static_cast<SecretServiceClass*>(klass);
  service->prompt_sync = promptSync;
  service->prompt_async = promptAsync;
  service->prompt_finish = promptFinish;
}

}  // namespace

GType questionWatchingServiceType() {
  static const GType type =
      g_type_register_static_simple(SECRET_TYPE_SERVICE, "KeychainToolQuestionWatchingService",
                                    sizeof(QuestionWatchingServiceClass), classInit,
                                    sizeof(QuestionWatchingService), nullptr, GTypeFlags{});
  return type;
}

void watchQuestions(SecretService* service, CallWatchdog* watchdog) {
  // No destroy function is given, so the service does not own the watchdog, which must stay alive
  // while prompts can still run.
  g_object_set_data(G_OBJECT(service), kWatchdogKey, watchdog);
}

}  // namespace keychain_tool
