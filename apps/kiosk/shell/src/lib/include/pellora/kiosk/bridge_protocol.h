/* Messages between the web-process extension and the shell's web view (plain C: both sides use it). */
#ifndef PELLORA_KIOSK_BRIDGE_PROTOCOL_H
#define PELLORA_KIOSK_BRIDGE_PROTOCOL_H

/* Extension -> view: parameters "(sss)": the calling frame's address, command name, JSON arguments. */
#define PELLORA_BRIDGE_INVOKE "pellora.invoke"
/* View -> extension (reply): parameters "(bs)": success, then compact JSON result or error text. */
#define PELLORA_BRIDGE_REPLY "pellora.reply"
/* Name of the extension's initialisation data: a "s" variant with the shell's page prefix. */
#define PELLORA_BRIDGE_PAGE_PREFIX "pellora://localhost/"

#endif
