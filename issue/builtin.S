/* The built-in document image, as read-only data in a section of its own:
   mkissue pack writes another issue over it, and strip keeps it. */
        .section .magissue,"a",@progbits
        .balign 16
        .globl  BuiltinIssueImage
        .globl  BuiltinIssueImageEnd
BuiltinIssueImage:
        .incbin ISSUE_IMAGE_PATH
BuiltinIssueImageEnd:
        .section .note.GNU-stack,"",@progbits
