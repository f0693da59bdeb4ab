int dummy_sender_test;
